#!/usr/bin/python3
# Holds the data-folder lock of FOLDER shared (as a running program does) until killed:
#   hold_lock.py FOLDER
import fcntl
import os
import struct
import sys
import time

fd = os.open(os.path.join(sys.argv[1], "Termiva.lck"), os.O_RDWR | os.O_CREAT, 0o666)
lock = struct.pack("@hhqqi", fcntl.F_RDLCK, os.SEEK_SET, 1 << 40, 1, 0) + b"\0" * 4
fcntl.fcntl(fd, fcntl.F_OFD_SETLK, lock)
print("held", flush=True)
time.sleep(60)
