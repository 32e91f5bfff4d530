# The work of mail_filter.kpx: prints the filtered mail of the file named first, each line
# followed by CR LF as `tovi script run` prints its Document.
import sys

with open(sys.argv[1], encoding="ascii") as mail:
    lines = mail.read().split("\n")
if lines and lines[-1] == "":
    lines.pop()
out = []
para = ""
for line in lines:
    if line == "-- ":
        break
    if line[:1] != ">":
        p = line.find("colour")
        while p >= 0:
            line = line[:p] + "color" + line[p + 6:]
            p = line.find("colour")
        line = line.rstrip()
        if line == "":
            if para != "":
                out.append(para)
                para = ""
        elif para == "":
            para = line
        else:
            para = para + " " + line
if para != "":
    out.append(para)
sys.stdout.write("".join(l + "\r\n" for l in out))
