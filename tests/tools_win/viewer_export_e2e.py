#!/usr/bin/env python3
"""The Make AVI export of the real viewer under Wine on the test display.

    viewer_export_e2e.py ring_model    --viewer EXE --driver EXE --wine RUN --salt HEX --streams DIR
                                       --work DIR --documents DIR --fixtures DIR
    viewer_export_e2e.py channel_model (the same options)
    viewer_export_e2e.py esc_stop      (the same options)
    viewer_export_e2e.py guards        (the same options)
    viewer_export_e2e.py unicode_names (the same options)

ring_model / channel_model: a backup of that model is opened from the play
list, Make AVI is pressed with Data start and Data end checked, a channel is
ticked and Start pressed; the run ends with its END PROGRESS line, its file
in Documents\\CMS\\Mpg holds the channel's pictures paced at the recorder's
rate and decodes to the end; END hides the dialog and Play plays again.

unicode_names: the same for a backup whose name holds Cyrillic, CJK and
accented letters, in a folder named so: its file in Documents\\CMS\\Mpg
carries the backup's name, and a still capture taken while it plays is saved
and shows its pictures.

esc_stop: Esc while a run is under way stops it after the frame in hand: the
file in hand is finished and decodes to the end, and no other channel is begun.

guards: while a run is under way, end-of-data reports, Make AVI, the Open
button, a double click in the play list and Quit reach the main window. The
run goes on to its end with the dialog in place and its files whole; the
reports and Make AVI are dropped, and the latest of the operator's requests
(Quit) comes back once the run has ended. The Open button pressed during a
second run shows its file dialog after the run; a double click in the play
list during a third run opens that backup after the run. Then Quit closes the program.

Every wait polls a condition with a generous bound; nothing sleeps a fixed
time to let the program get somewhere.
"""

import argparse
import os
import pathlib
import subprocess
import sys
import time

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import viewer_e2e as ve  # noqa: E402

IDC_BTN_OPEN = 1005
IDC_BTN_MAKEAVI = 1018
IDC_CHK_START, IDC_CHK_END = 1098, 1099
# The Make AVI dialog.
IDC_BTN_END, IDC_BTN_SELECT_ALL, IDC_BTN_START = 1, 2, 4
IDC_CHK_CHANNEL_FIRST = 1034
IDC_LIST_PROGRESS = 1068
IDC_STATIC_PERCENT = 1070
BM_GETCHECK, BM_SETCHECK, BST_CHECKED = 0x00F0, 0x00F1, 1
WM_KEYDOWN, VK_ESCAPE = 0x0100, 0x1B
START_LINE = "--------- START PROGRESS --------"
END_LINE = "----------- END PROGRESS ----------"
FPS = 25  # the fixture writer's recorders


def item_hwnd(driver, hwnd, item):
    return next((c[0] for c in driver.children(hwnd) if c[1] == item), None)


def set_check(driver, hwnd, item):
    rc, _ = driver.run("send", item_hwnd(driver, hwnd, item), BM_SETCHECK, BST_CHECKED, 0)
    assert rc == 0, f"could not check item {item}"


def lines(driver, hwnd):
    rc, out = driver.run("lines", hwnd, IDC_LIST_PROGRESS)
    if rc != 0:
        return None
    return [ve.unquote(line.strip()[1:-1]) for line in out.splitlines() if line.strip()]


def make_avi_dialog(viewer):
    """The visible Make AVI dialog of this viewer, or None."""
    for hwnd, pid, visible, _, title in viewer.driver.top_windows():
        if pid == viewer.driver.pid and visible and title == "Make AVI":
            return hwnd
    return None


def other_dialogs(viewer):
    """The viewer's visible dialogs besides its main window, its play list and Make AVI."""
    return [d for d in viewer.driver.dialogs() if d[3] != "Make AVI"]


def mpg_files(documents, base):
    """The export's files of the backup named base, wherever Documents lies in the prefix."""
    found = []
    for folder in (pathlib.Path(documents) / "CMS" / "Mpg", pathlib.Path(documents) / "Documents" / "CMS" / "Mpg"):
        if folder.is_dir():
            found += sorted(p for p in folder.iterdir() if p.name.startswith(base + "_CH"))
    return found


def clear_mpg(documents, base):
    for path in mpg_files(documents, base):
        path.unlink()


def packet_places(path):
    out = subprocess.run(["ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries", "packet=pts",
                          "-of", "csv=p=0", str(path)], stdout=subprocess.PIPE, check=True).stdout.decode()
    return [int(line) for line in out.split()]


def rate(path):
    return subprocess.run(["ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                           "stream=r_frame_rate", "-of", "csv=p=0", str(path)],
                          stdout=subprocess.PIPE, check=True).stdout.decode().strip()


def decode_complaints(path):
    out = subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-i", str(path), "-f", "null", "-"],
                         stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    text = out.stdout.decode("utf-8", "replace").strip()
    return text + (f" (exit {out.returncode})" if out.returncode else "")


def paced_places(seconds):
    """The places of a whole channel of the fixture writer's backups, from the data start: its
    key frame at 0 only starts the decoder, frames 1..24 fill the first second (places 0..23),
    which came one short, so the next second starts a whole second on (place 25), and every
    later second is whole."""
    return list(range(0, FPS - 1)) + list(range(FPS, seconds * FPS))


def start_viewer(args, folder, name, password):
    viewer = ve.start_cms(args, folder)
    ve.double_click_entry(viewer, 0)
    if password:
        viewer.enter_password(password)
    ve.wait_for(lambda: (viewer.title() or "").endswith(name), f"{name} to open")
    return viewer


def press_make_avi(viewer):
    """Make AVI over the whole data (Data start and Data end checked): the dialog."""
    for item in (IDC_CHK_START, IDC_CHK_END):
        set_check(viewer.driver, viewer.main, item)
    viewer.press(IDC_BTN_MAKEAVI)
    return ve.wait_for(lambda: make_avi_dialog(viewer), "the Make AVI dialog")


def start_export(viewer, dialog, channels):
    for channel in channels:
        set_check(viewer.driver, dialog, IDC_CHK_CHANNEL_FIRST + channel - 1)
    viewer.driver.command(dialog, IDC_BTN_START)


def wait_run_end(viewer, dialog):
    """Polls the progress list until the run's last line; every poll finds the dialog there."""
    def ended():
        shown = lines(viewer.driver, dialog)
        assert shown is not None, "the Make AVI dialog went away during the run"
        return shown and shown[-1] == END_LINE and shown
    return ve.wait_for(ended, "END PROGRESS", 240)


def wait_run_going(viewer, dialog):
    """Waits until the run has begun its first file (the list shows its empty line)."""
    ve.wait_for(lambda: (lines(viewer.driver, dialog) or [])[:2] == [START_LINE, ""], "the run to begin", 60)


def wait_pictures_move(viewer):
    """Playback shows new pictures: the start mark reads two different times."""
    first = ve.wait_for(viewer.start_mark_seconds, "the time of a picture")
    ve.wait_for(lambda: (viewer.start_mark_seconds() or first) != first, "the pictures to move on")


def check_file(path, places):
    assert rate(path) == f"{FPS}/1", (path.name, rate(path))
    got = packet_places(path)
    assert got == places, f"{path.name}: places {got}"
    complaints = decode_complaints(path)
    assert not complaints, f"{path.name}: {complaints}"


def export_scenario(args, fixture, name, password, channel, seconds, ring, folder_name="folder", capture=False):
    work = pathlib.Path(args.work)
    folder = work / folder_name
    folder.mkdir(parents=True, exist_ok=True)
    if fixture:
        ve.copy_as_exe(args, folder, fixture, name)
    else:
        _, sources = ve.write_backup(args, str(folder / name), seconds, None)
    base = name[:-4]
    clear_mpg(args.documents, base)
    viewer = start_viewer(args, folder, name, password)
    try:
        viewer.wait_status("PLAY >")
        if capture:
            ve.check_capture(viewer, args.documents, time.time(), sources)
        dialog = press_make_avi(viewer)
        started = time.monotonic()
        start_export(viewer, dialog, [channel])
        shown = wait_run_end(viewer, dialog)
        print(f"export of {seconds} s took {time.monotonic() - started:.1f} s; list {shown}")
        assert shown[0] == START_LINE and shown[1] == "", shown
        files = mpg_files(args.documents, base)
        assert [p.name[len(base):len(base) + 6] for p in files] == [f"_CH{channel:02d}_"], files
        assert files[0].name.endswith("_(000).avi"), files[0].name
        check_file(files[0], paced_places(seconds))

        # END hides the dialog; Play starts the playback the export stopped.
        viewer.driver.command(dialog, IDC_BTN_END)
        ve.wait_for(lambda: not make_avi_dialog(viewer), "END to hide the dialog")
        viewer.press(ve.IDC_BTN_PLAY)
        if ring and password:
            # The ring model let its reader go for the export: Play opens the
            # backup again, which asks for its password.
            viewer.enter_password(password)
        viewer.wait_status("PLAY >")
        wait_pictures_move(viewer)
        assert (viewer.title() or "").endswith(name), viewer.title()
        viewer.answer_boxes()
        viewer.quit()
    finally:
        if viewer.process.poll() is None:
            viewer.process.kill()


def ring_model(args):
    export_scenario(args, None, "export_ring.exe", ve.PASSWORD, 2, 4, ring=True)


def unicode_names(args):
    # Letters of the ANSI code page and letters outside it, in the backup's
    # name and in its folder's; the folder's name has no space, so that the
    # command line names it as it is.
    export_scenario(args, None, "Запись 监控 é.exe", ve.PASSWORD, 2, 4, ring=True, folder_name="Видео_监控_Été",
                    capture=True)


def channel_model(args):
    export_scenario(args, "playback_ndap_6s.rmv", "export_channel.exe", None, 1, 6, ring=False)


def esc_stop(args):
    folder = pathlib.Path(args.work) / "folder"
    folder.mkdir(parents=True, exist_ok=True)
    name = "export_esc.exe"
    ve.write_backup(args, str(folder / name), 8, None)
    base = name[:-4]
    clear_mpg(args.documents, base)
    viewer = start_viewer(args, folder, name, ve.PASSWORD)
    try:
        dialog = press_make_avi(viewer)
        start_export(viewer, dialog, [1, 2, 3, 4])
        wait_run_going(viewer, dialog)
        viewer.driver.post(dialog, WM_KEYDOWN, VK_ESCAPE, 0)
        shown = wait_run_end(viewer, dialog)
        assert shown == [START_LINE, "", END_LINE], shown
        files = mpg_files(args.documents, base)
        assert len(files) == 1 and f"{base}_CH01_" in files[0].name, files
        places = packet_places(files[0])
        assert 0 < len(places) < len(paced_places(8)), f"{len(places)} pictures"
        check_file(files[0], paced_places(8)[:len(places)])
        print(f"ok   Esc stopped the run after {len(places)} pictures")
        viewer.driver.command(dialog, IDC_BTN_END)
        ve.wait_for(lambda: not make_avi_dialog(viewer), "END to hide the dialog")
        viewer.quit()
    finally:
        if viewer.process.poll() is None:
            viewer.process.kill()


def guards(args):
    folder = pathlib.Path(args.work) / "folder"
    folder.mkdir(parents=True, exist_ok=True)
    name = "export_guards.exe"
    seconds = 4
    ve.write_backup(args, str(folder / name), seconds, None)
    base = name[:-4]
    clear_mpg(args.documents, base)
    viewer = start_viewer(args, folder, name, ve.PASSWORD)
    try:
        driver = viewer.driver
        dialog = press_make_avi(viewer)
        start_export(viewer, dialog, [1, 2])
        wait_run_going(viewer, dialog)
        # In one batch, so they are queued together: end-of-data reports for
        # every open so far, Make AVI, the Open button, a double click on the play
        # list's entry, Quit, and last Select All in the dialog. Select All
        # does nothing during a run; had it come after the run, every box
        # would be checked.
        height = int(driver.run("send", viewer.listbox, ve.LB_GETITEMHEIGHT, 0, 0)[1])
        batch = []
        for serial in range(8):
            batch += [viewer.main, ve.WM_PLAY_END, serial, 0]
        batch += [viewer.main, ve.WM_COMMAND, IDC_BTN_MAKEAVI, 0]
        batch += [viewer.main, ve.WM_COMMAND, IDC_BTN_OPEN, 0]
        batch += [viewer.listbox, ve.WM_LBUTTONDBLCLK, 1, ((height // 2) << 16) | 8]
        batch += [viewer.main, ve.WM_COMMAND, ve.IDC_BTN_QUIT, 0]
        batch += [dialog, ve.WM_COMMAND, IDC_BTN_SELECT_ALL, 0]
        assert driver.run("post", *batch)[0] == 0
        shown = wait_run_end(viewer, dialog)
        assert shown[0] == START_LINE and shown.count("") == 2, shown
        assert viewer.process.poll() is None, "the program ended during the run"
        boxes = [driver.run("send", item_hwnd(driver, dialog, IDC_CHK_CHANNEL_FIRST + i), BM_GETCHECK, 0, 0)[1]
                 for i in range(2, 16)]
        assert all(b.strip() == "0" for b in boxes), "the commands arrived after the run: give it more to do"

        # Quit was held: its question comes now. The Open and the play-list
        # open it replaced do not come (no file dialog, no password).
        box = ve.wait_for(lambda: next((d for d in other_dialogs(viewer) if d[1] == "box"), None),
                          "the held Quit's question")
        assert "Would you like to quit?" in box[2], box
        driver.command(box[0], ve.IDNO)
        ve.wait_for(lambda: not other_dialogs(viewer), "the question to close")
        assert viewer.process.poll() is None, "No must keep the program running"
        assert make_avi_dialog(viewer) == dialog, "the dialog of the run stays, and no other came"
        files = mpg_files(args.documents, base)
        assert len(files) == 2, files
        for path in files:
            check_file(path, paced_places(seconds))

        # A run of one channel with the Open button pressed during it: the
        # file dialog comes once the run has ended.
        clear_mpg(args.documents, base)
        assert driver.run("send", item_hwnd(driver, dialog, IDC_CHK_CHANNEL_FIRST + 1), BM_SETCHECK, 0, 0)[0] == 0
        viewer.driver.command(dialog, IDC_BTN_START)
        wait_run_going(viewer, dialog)
        assert driver.run("post", viewer.main, ve.WM_COMMAND, IDC_BTN_OPEN, 0,
                          dialog, ve.WM_COMMAND, IDC_BTN_SELECT_ALL, 0)[0] == 0
        opened = ve.wait_for(lambda: next((d for d in other_dialogs(viewer) if d[3] == "Open"), None),
                             "the held Open's file dialog")
        assert lines(driver, dialog)[-1] == END_LINE, "the file dialog came before the run had ended"
        driver.command(opened[0], ve.IDCANCEL)
        ve.wait_for(lambda: not other_dialogs(viewer), "the file dialog to close")
        assert (viewer.title() or "").endswith(name), viewer.title()

        # A third run; a double click in the play list during it is held and
        # opens the backup once the run has ended (it asks for the password).
        clear_mpg(args.documents, base)
        viewer.driver.command(dialog, IDC_BTN_START)
        wait_run_going(viewer, dialog)
        assert driver.run("post", viewer.listbox, ve.WM_LBUTTONDBLCLK, 1, ((height // 2) << 16) | 8,
                          dialog, ve.WM_COMMAND, IDC_BTN_SELECT_ALL, 0)[0] == 0
        # The open closes the backup, and the dialog with it, as soon as the
        # run is over: its password question is the sign.
        viewer.enter_password(ve.PASSWORD)
        ve.wait_for(lambda: (viewer.title() or "").endswith(name), "the held open")
        viewer.wait_status("PLAY >", "PAUSE")
        files = mpg_files(args.documents, base)
        assert len(files) == 1 and f"{base}_CH01_" in files[0].name, files
        check_file(files[0], paced_places(seconds))
        # After the runs Quit works as ever.
        viewer.answer_boxes()
        viewer.quit()
    finally:
        if viewer.process.poll() is None:
            viewer.process.kill()


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("scenario", choices=["ring_model", "channel_model", "esc_stop", "guards", "unicode_names"])
    for option in ("--viewer", "--driver", "--wine", "--salt", "--streams", "--work", "--documents",
                   "--fixtures"):
        ap.add_argument(option, required=True)
    args = ap.parse_args()
    os.makedirs(args.work, exist_ok=True)
    {"ring_model": ring_model, "channel_model": channel_model, "esc_stop": esc_stop,
     "guards": guards, "unicode_names": unicode_names}[args.scenario](args)


if __name__ == "__main__":
    main()
