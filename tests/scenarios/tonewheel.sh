#!/usr/bin/env bash
# Scenario: a tonewheel upload as a hand makes it. TONEWHEEL opens the menu of the three
# alternative slots; a small .otw file is chosen, the warning answered Yes, the progress box
# shows while the organ paces the transfer, the whole file arrives, and the editor connects
# again and offers the slot under its new name. An upload that the organ cancels ends with
# its box; after OK and the reconnection TONEWHEEL offers its menu again, and the file goes
# whole into ALT1. Then the window's close request, made right after the reconnection that
# follows an upload, must end the editor every time. Last, a slow organ reports a flash
# failure after EOF, and OK comes just after a ping: no box may follow, and the pings go on.
# Usage: tonewheel.sh EDITOR EMULATOR   (on a display: tools/with-display.sh)
set -u
. "$(dirname "$0")/scenario-lib.sh"
scn_begin tonewheel "$1" "$2"
app_folder=$(cd "$(dirname "$SCN_EDITOR")" && pwd)

wheel=$SCN_WORK/files/scenario.otw
wheel_name="SCENARIO WHEEL"
scn_make_tonewheel "$wheel" "$wheel_name"
name_hex=$(printf '%s' "$wheel_name" | od -An -tx1 | tr a-f A-F | xargs)

# The organ acknowledges each packet 1500 ms late (longer for slow builds), so that the progress
# box stays long enough to be found and read while other tests run beside this one.
packet_delay=$(scn_time 1500 | cut -d. -f1)
scn_start_emulator --delay packet=$packet_delay

# Uploads the file into the slot of the menu's ITEM (1..3: ALT1..ALT3, slots 3..5) and waits
# for the reconnection. The header must name that slot: type AC1..AC3. The file dialog starts
# in dialog_folder: the application's folder, then the folder of the file chosen last.
dialog_folder=$app_folder
upload()
{
    local full=$1 item=$2
    scn_mark
    echo "$wheel" >"$SCN_DIALOG/answer"
    scn_tonewheel_menu
    scn_click_in "$SCN_POPUP" $((POPUP_WIDTH / 2)) $((POPUP_HEIGHT * (2 * item - 1) / 6))
    if [ "$full" = yes ]; then
        scn_expect_box "Warning" "ALT$item" "will be lost"
        scn_expect_dialog "folder=$dialog_folder" "arg=--title=Load Tonewheel File" "arg=--file-filter=*.otw"
    else
        scn_wait_box 10 || scn_fail "no warning before the upload"
    fi
    scn_box_click 1
    scn_wait_record '<- .*File Dump header' 5 || scn_fail "Yes sent no File Dump header"
    scn_has_records "<- .*File Dump header  F0 7E .. 07 01 .. 41 43 3$item 00 " 1 \
        || scn_fail "the header does not name ALT$item: $(scn_records | grep -m1 'File Dump header')"
    if [ "$full" = yes ]; then
        scn_expect_box "Transmitting tonewheel file"
    fi
    scn_wait_record '<- .*EOF' 20 || scn_fail "the upload did not end with EOF"
    scn_wait_record '<- .*dump request  F0 7D 1E 04 7C F7' 20 || scn_fail "the editor did not download the organ's data again"
    scn_wait_record '-> .*operation complete' 10 3 || scn_fail "the download after the upload did not end"
    # Until the editor has handled the download's end it is not connected, and TONEWHEEL only
    # switches itself off again; its first ping tells that it has.
    scn_wait_until 10 scn_pinged_after_download || scn_fail "the editor did not ping after the download"
    dialog_folder=$(dirname "$wheel")
}

#------------------------------------------------------------------------------
scn_start_editor
scn_connect
scn_panel_shot "$SCN_WORK/panel.png"

scn_step "the TONEWHEEL menu"
scn_tonewheel_menu
scn_shot "$SCN_WORK/menu.png" "" "$SCN_POPUP"
menu=$(scn_ocr "$SCN_WORK/menu.png")
[ "$(grep -o 'Upload to' <<<"$menu" | wc -l)" = 3 ] || scn_fail "the menu reads \"$menu\", not three \"Upload to\" items"
for slot in ALT1 ALT2 ALT3; do
    grep -q "$slot" <<<"$menu" || scn_fail "the menu reads \"$menu\", without $slot"
done
scn_key Escape
scn_wait_until 5 scn_window_gone "$SCN_POPUP" || scn_fail "Escape did not close the menu"

scn_step "a file uploaded into ALT2"
upload yes 2
[ "$(scn_count_records '<- .*File Dump data packet')" = 3 ] \
    || scn_fail "the upload sent $(scn_count_records '<- .*File Dump data packet') data packets, not 3"
scn_expect_no_record '-> .*(CANCEL|NAK)' "the organ refused the upload"
scn_expect_no_record '<- .*CANCEL' "the editor cancelled the upload"
scn_records | grep -q -F -- "-> $SCN_PORT  tonewheel slot name  F0 7D 1E 09 04 $name_hex 00 F7" \
    || scn_fail "after the upload the organ does not name slot 4 \"$wheel_name\""
scn_wait_until 5 scn_indicator_on || scn_fail "the indicator is off after the reconnection"
scn_expect_panel "$SCN_WORK/panel.png" "the upload's boxes"

scn_step "the menu offers the slot under its new name"
scn_tonewheel_menu
scn_shot "$SCN_WORK/menu.png" "" "$SCN_POPUP"
grep -q "$wheel_name" <<<"$(scn_ocr "$SCN_WORK/menu.png")" || scn_fail "the menu does not offer \"$wheel_name\""
scn_key Escape
sleep 0.5

scn_step "an upload that the organ cancels, then OK"
scn_emulator_say "faults --delay packet=$packet_delay --cancel packet:1:5"
scn_start_upload "$wheel"
scn_expect_box "Transmission aborted" "write flash"
scn_box_click 1
scn_wait_record '<- .*dump request  F0 7D 1E 04 7C F7' 20 || scn_fail "the editor did not download the organ's data after the abort"
scn_wait_until 10 scn_pinged_after_download || scn_fail "the editor did not ping after the download"
scn_emulator_say "faults --delay packet=$packet_delay"

scn_step "TONEWHEEL's menu again, and the file uploaded into ALT1"
upload yes 1
scn_expect_no_record '-> .*(CANCEL|NAK)' "the organ refused the second upload"

#------------------------------------------------------------------------------
scn_quit "the first session"
# The runs read no progress box: an organ that takes each packet at once serves them.
scn_stop_emulator
scn_start_emulator

for run in 1 2 3 4 5; do
    scn_step "close request right after an upload's reconnection, run $run"
    scn_start_editor
    scn_connect
    upload no 2
    scn_quit "run $run"
done

#------------------------------------------------------------------------------
# A slow organ (every reply 1 s late, each dump 1.2 s) reports a flash failure after EOF. The
# reconnection that done started downloads under the abort box, and the watchdog pings. OK,
# clicked just after a ping, starts the next reconnection: its download takes longer than the
# watchdog's 3 s, and the ping's late answer comes while the editor is not connected, so it
# answers no ping. A watchdog left running over it reports a lost connection that is none.
scn_step "a flash failure after EOF on a slow organ, OK just after a ping"
scn_start_editor
scn_connect
scn_emulator_say "faults --cancel eof:4 --delay identity=1000 --delay ping=1000 --delay dump1=1200 --delay dump2=1200 --delay dump3=1200"
scn_start_upload "$wheel"
scn_wait_record '<- .*EOF' 20 || scn_fail "the upload did not end with EOF"
scn_expect_box "Transmission aborted" "erase flash"
scn_wait_record '-> .*operation complete' 20 3 || scn_fail "the reconnection under the abort box did not download"
scn_wait_until 10 scn_pinged_after_download || scn_fail "the editor did not ping after the download under the abort box"
scn_find_box || scn_fail "the abort box went"
scn_wait_until 5 scn_box_steady || scn_fail "the abort box was not drawn and still ($(scn_box_check))"
ok_button=$(sed -n 1p <<<"$SCN_BUTTONS")
pings=$(scn_count_records '<- .*identity request')
scn_wait_record '<- .*identity request' 10 $((pings + 1)) || scn_fail "the watchdog did not ping under the abort box"
# shellcheck disable=SC2086
scn_click_in "$SCN_BOX" $ok_button
scn_mark
scn_wait_until 10 scn_find_box && scn_fail "a box opened after OK: $(scn_box_text)"
scn_wait_record '<- .*dump request  F0 7D 1E 04 7C F7' 5 || scn_fail "the editor did not download the organ's data after OK"
scn_records | awk '/<- .*dump request  F0 7D 1E 04 7C F7/ { p = 0 } /<- .*identity request/ { p++ } END { exit p < 2 }' \
    || scn_fail "the watchdog does not ping after the download that followed OK"
scn_step "passed"
