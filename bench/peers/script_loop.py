# The same algorithms as bench/script_bench.cpp runs in KPX; prints the seconds one run takes.
import sys
import time

doc = ["a line of the document"] * 10000 if sys.argv[1] == "lines" else []
t0 = time.process_time()
if sys.argv[1] == "loop":
    s = 0
    for i in range(1, 1000001):
        s = s + i * 3
        if s % 7 == 0:
            s = s - 1
elif sys.argv[1] == "real":
    x, y = 0.0, 1.5
    for i in range(1, 1000001):
        x = x + y * 0.5 - i / 4000000.0
        if x > 1000.0:
            x = x - 999.5
elif sys.argv[1] == "concat":
    s = ""
    while len(s) < 102400:
        s = s + "abcdefghij"
elif sys.argv[1] == "calls":
    n = 0
    for i in range(1, 100001):
        n = n + len(str(i)[1:4]) + (str(i).find("5") + 1)
elif sys.argv[1] == "lines":
    for i in range(len(doc)):
        doc[i] = doc[i] + "!"
print(time.process_time() - t0)
