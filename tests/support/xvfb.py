"""Xvfb on a free display number for one test: the server picks the number
and writes it to a pipe (-displayfd), so tests never collide on a display."""
import os
import subprocess


def start_xvfb(screens=((1280, 800),), **popen_args):
    """Starts Xvfb with one X screen per (width, height); returns the process
    and the display name (":N"). Raises RuntimeError when it does not start.
    The pipe stays open while the server runs; stop_xvfb() closes both."""
    fd_read, fd_write = os.pipe()
    args = ["Xvfb", "-displayfd", str(fd_write), "-nolisten", "tcp"]
    for i, (width, height) in enumerate(screens):
        args += ["-screen", str(i), f"{width}x{height}x24"]
    popen_args.setdefault("stderr", subprocess.DEVNULL)
    proc = subprocess.Popen(args, pass_fds=(fd_write,), **popen_args)
    os.close(fd_write)
    proc.displayfd = fd_read
    number = b""
    while not number.endswith(b"\n"):
        chunk = os.read(fd_read, 16)
        if not chunk:
            stop_xvfb(proc)
            raise RuntimeError("Xvfb did not start")
        number += chunk
    return proc, ":" + number.decode().strip()


def stop_xvfb(proc, timeout=5):
    proc.terminate()
    try:
        proc.wait(timeout)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()
    os.close(proc.displayfd)
