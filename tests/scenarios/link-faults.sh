#!/usr/bin/env bash
# Scenario: an organ that does not answer. STORE on an organ that never confirms shows the
# missing-confirmation box after the time-out, not before it and not long after; an organ that is
# unplugged while connected shows the lost-connection box. After each box the panel looks as
# before it: the panel as it was, and after the loss as it was before CONNECT.
# Usage: link-faults.sh EDITOR EMULATOR   (on a display: tools/with-display.sh)
set -u
. "$(dirname "$0")/scenario-lib.sh"
scn_begin link-faults "$1" "$2"

scn_start_emulator --delay store=never
scn_start_editor
scn_panel_shot "$SCN_WORK/disconnected.png"
scn_connect
scn_panel_shot "$SCN_WORK/connected.png"

# A box is on screen once its light face has been drawn (the window starts out black).
box_painted()
{
    scn_find_box && scn_shot "$SCN_WORK/box.png" 4x4+2+2 "$SCN_BOX" \
        && [ "$(convert "$SCN_WORK/box.png" -colorspace Gray -format '%[fx:minima>0.85]' info: 2>/dev/null)" = 1 ]
}

scn_step "STORE without a confirmation"
# The organ's store time-out; the box may come a little early by the timer's granularity, and
# late by the time a loaded machine takes to open and paint it.
timeout_ms=6000
early_ms=50
late_ms=$(scn_time 3000 | cut -d. -f1)
scn_mark
clicked=$(date +%s%N)
scn_press store
scn_wait_record '<- .*store  F0 7D 1E 03 ' 5 || scn_fail "STORE sent no store request"
scn_wait_until 10 scn_find_box || scn_fail "no box within 10 s of STORE"
came=$(( ($(date +%s%N) - clicked) / 1000000 ))
# Counted from before the click, so the figure also holds the click's way to the request: a box
# found sooner than the time-out came before it.
[ "$came" -ge $((timeout_ms - early_ms)) ] || scn_fail "a box came $came ms after STORE, before the $timeout_ms ms time-out"
scn_wait_until 5 box_painted || scn_fail "the box after the store time-out was not painted"
shown=$(( ($(date +%s%N) - clicked) / 1000000 ))
[ "$shown" -le $((timeout_ms + late_ms)) ] || scn_fail "the box was on screen $shown ms after STORE, more than $late_ms ms after the $timeout_ms ms time-out"
scn_step "the missing-confirmation box came $((came - timeout_ms)) ms and was on screen $((shown - timeout_ms)) ms after the $timeout_ms ms time-out"
scn_expect_box "Missing confirmation" "Failed to store"
scn_box_click 1
scn_expect_panel "$SCN_WORK/connected.png" "the missing-confirmation box"

scn_step "the organ unplugged"
scn_mark
scn_emulator_say unplug
# The watchdog pings every 3 s; the first ping without an answer ends the connection.
scn_expect_box "Device lost connection"
scn_indicator_on && scn_fail "the indicator is still on after the connection was lost"
scn_box_click 1
scn_expect_panel "$SCN_WORK/disconnected.png" "the lost-connection box"

scn_step "quit"
scn_quit
scn_step "passed"
