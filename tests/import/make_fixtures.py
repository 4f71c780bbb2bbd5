#!/usr/bin/env python3
"""Writes the import fixtures of each foreign format into the given folder.

Every file is built here from the formats' descriptions, so the tests never
depend on files made by the other programs.
"""
import gzip
import os
import sys

OUT = sys.argv[1]


def write(name, data):
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(data)


# --- CdCat: gzip-compressed XML -------------------------------------------

CDCAT_TWO = """<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE HyperCDCatalogFile>
<catalog name="test" owner="me" time="2020-01-01 10:00:00">
 <datafile version="2.1">
  <media name="Fotky 2003" number="1" owner="me" type="CD" time="2003-05-04 12:00:00">
   <comment>dovolenka,
Tatry</comment>
   <category>photo</category>
   <borrow>Peter Novák</borrow>
   <directory name="Leto, 2003" time="2003-05-01 08:00:00">
    <directory name="Vnútri" time="2003-05-02 08:00:00">
     <file name="hlboko.txt" size="12.00 byte" time="2003-05-03 09:00:00"/>
    </directory>
    <file name="čaj &quot;zelený&quot;.jpg" size="1.50 Kb" time="2003-05-01 09:30:00">
     <exif>camera</exif>
     <thumb>AAAA</thumb>
    </file>
   </directory>
   <file name="prázdny.dat" size="0.00 byte" time="2003-05-01 07:00:00"/>
   <file name="pieseň.mp3" size="3.25 Mb" time="2003-05-01 07:00:00">
    <mp3tag artist="a" title="b" album="c" year="2003"/>
   </file>
   <file name="veľký.iso" size="2.00 Gb" time="2003-05-01 07:00:00"/>
   <file name="päť.img" size="5.00 Gb" time="2003-05-01 07:00:00"/>
   <file name="日本.zip" size="1.00 Kb" time="2003-05-01 07:00:00">
    <archivecontent>a.txt
b.txt</archivecontent>
   </file>
   <file name="README" size="1.00 byte" time="2003-05-01 07:00:00"/>
  </media>
  <media name="Staré filmy" number="2" owner="me" type="DVD" time="Aug 23 14:00 2001">
   <file name="film.avi" size="700.00 Mb" time="Aug 20 10:00 2001"/>
   <catlnk location="other.hcf"/>
  </media>
 </datafile>
</catalog>
"""
write("two.hcf", gzip.compress(CDCAT_TWO.encode("utf-8")))

LATIN2 = """<?xml version="1.0" encoding="ISO-8859-2"?>
<!DOCTYPE HyperCDCatalogFile>
<catalog name="old" owner="me" time="2001-01-01 10:00:00">
 <datafile version="1.0">
  <media name="Žltý kôň" number="1" owner="me" type="CD" time="2001-02-03 04:05:06">
   <file name="ďateľ.txt" size="100.00 byte" time="2001-02-03 04:05:06"/>
  </media>
 </datafile>
</catalog>
"""
write("latin2.hcf", gzip.compress(LATIN2.encode("iso-8859-2")))

write("encrypted.hcf", gzip.compress(b"__ENCRYTED_HCF__" + bytes(range(256)) * 4))
whole = gzip.compress(CDCAT_TWO.encode("utf-8"))
write("truncated.hcf", whole[: len(whole) // 2])
write("notxml.hcf", gzip.compress(b"<?xml version='1.0'?><report><x/></report>"))
write("badsize.hcf", gzip.compress(CDCAT_TWO.replace('size="1.50 Kb"', 'size="1.50 parsecs"').encode("utf-8")))

# --- Virtual Volumes View CSV ---------------------------------------------


def vvv_field(text, sep):
    if any(c in text for c in (sep, '"', "\n", "\r")):
        return '"' + text.replace('"', '""') + '"'
    return text


def vvv(rows, sep, header=None):
    lines = []
    if header:
        lines.append(sep.join(vvv_field(h, sep) for h in header))
    for row in rows:
        lines.append(sep.join(vvv_field(str(v), sep) for v in row))
    return ("\r\n".join(lines) + "\r\n").encode("utf-8")


def vvv_rows(date):
    """Volume, Path, Name, Size, Ext, Last modified, Description."""
    return [
        ["Disk A", "\\", "koreň.txt", 10, "txt", date(1, 2, 2001), ""],
        ["Disk A", "\\Hudba\\Pop, rock", "pieseň \"1\".mp3", 2**31, "mp3", date(23, 8, 2001), "dobrá"],
        ["Disk A", "\\Hudba", "veľa.wav", 5 * 10**9, "wav", date(24, 8, 2001), ""],
        ["Disk B", "/", "nula.bin", 0, "bin", date(2, 1, 2002), "riadok 1\nriadok 2"],
        ["Disk B", "/a/b", "日本.txt", 1, "txt", date(13, 12, 2002), ""],
    ]


def dmy(d, m, y):
    return "%02d.%02d.%04d 14:00:00" % (d, m, y)


def mdy(d, m, y):
    return "%02d/%02d/%02d 14:00:00" % (m, d, y % 100)


HEADER_SK = ["Zväzok", "Cesta", "Názov", "Veľkosť", "Prípona", "Posledná zmena", "Popis"]
write("comma_dmy_header.csv", b"\xef\xbb\xbf" + vvv(vvv_rows(dmy), ",", HEADER_SK))
write("tab_mdy.csv", vvv(vvv_rows(mdy), "\t"))
write("pipe_dmy.csv", vvv(vvv_rows(dmy), "|"))
# Every date reads both ways: only --dates (or the separator's custom) decides.
write("ambiguous.csv", vvv([["D", "\\", "x.txt", 1, "txt", "05/04/03 10:00:00", ""]], ","))
# A virtual folder's export: Name, Size, Ext, Last modified, PhysicalPath, Description.
write("virtual.csv", vvv([["a.txt", 5, "txt", dmy(1, 1, 2010), "Disk C\\docs\\a.txt", ""],
                          ["b.txt", 6, "txt", dmy(2, 1, 2010), "Disk C\\b.txt", ""]], ",",
                         ["Name", "Size", "Ext", "Last modified", "PhysicalPath", "Description"]))
write("unclosed.csv", vvv(vvv_rows(dmy), ",") + b'D,\\,"open field\r\n')
write("mixed_dates.csv", vvv([["D", "\\", "x.txt", 1, "txt", "13.01.2003 10:00:00", ""],
                              ["D", "\\", "y.txt", 1, "txt", "01/13/03 10:00:00", ""]], ","))
write("wrong_fields.csv", vvv(vvv_rows(dmy), ",") + b"D,\\,z.txt,1\r\n")

# --- WhereIsIt XML report ---------------------------------------------------


def wii_item(kind, **fields):
    body = "".join("<%s>%s</%s>" % (k, v, k) for k, v in fields.items())
    return '<ITEM ItemType="%s">%s</ITEM>\n' % (kind, body)


WII = ('<?xml version="1.0" encoding="UTF-8"?>\n<REPORT Title="List">\n'
       + wii_item("Disk", NAME="Záloha 1", DISK_NAME="Záloha 1", DISK_NUM="1", DESCRIPTION="stará záloha")
       + wii_item("Folder", NAME="Dokumenty", PATH="\\", DATE="2004-03-02", TIME="10:00",
                  DISK_NAME="Záloha 1", DISK_NUM="1")
       + wii_item("File", NAME="list", EXT="doc", SIZE="1 234 567", DATE="05-Mär-2004", TIME="10:00",
                  DISK_NAME="Záloha 1", DISK_NUM="1", PATH="\\Dokumenty")
       + wii_item("File", NAME="obr &amp; text.jpg", EXT="jpg", SIZE="2\u00a0147\u00a0483\u00a0648", DATE="07-Dez-2004",
                  DISK_NAME="Záloha 1", DISK_NUM="1", PATH="\\Dokumenty\\Hlboko")
       + wii_item("File", NAME="*** DEMO ***", EXT="txt", SIZE="*** DEMO ***", DATE="2004-01-01",
                  DISK_NAME="Záloha 1", DISK_NUM="1", PATH="\\")
       + wii_item("File", NAME="koreň", EXT="txt", SIZE="0", DATE="12-Oct-2004", DISK_NAME="Záloha 1",
                  DISK_NUM="1", PATH="\\", DESCRIPTION="poznámka")
       + wii_item("File", NAME="veľký", EXT="iso", SIZE="5 000 000 000", DATE="2005-06-07",
                  DISK_NAME="Druhý", DISK_NUM="2", PATH="\\")
       + wii_item("File", NAME="demo", EXT="txt", SIZE="1", DATE="*** DEMO ***", DISK_NAME="Druhý",
                  DISK_NUM="2", PATH="\\")
       + "</REPORT>\n")
write("report.xml", WII.encode("utf-8"))
write("report_cut.xml", WII.encode("utf-8")[: len(WII) // 2])
write("report_baddate.xml", WII.replace("05-Mär-2004", "05-Foo-2004").encode("utf-8"))

# --- Cathy .caf --------------------------------------------------------------
import calendar
import struct


def caf(version, encoding, magic=500410407 + 3 * 1000000000):
    def s(text):
        return text.encode(encoding) + b"\0"

    def t(y, m, d):
        # Noon UTC: the same day in every zone the tests run in.
        return calendar.timegm((y, m, d, 12, 0, 0))

    out = struct.pack("<I", magic) + struct.pack("<h", version)
    out += struct.pack("<I", t(2006, 7, 8))
    out += s("E:") + s("LABEL_7") + s("Zálohy č. %d" % version) + struct.pack("<I", 0x12345678)
    out += s("poznámka ľščťž") + struct.pack("<f", 12.5) + struct.pack("<h", 0)
    folders = [("root", 3, 10.0), (None, 1, 5.0), (None, 2, 5.0)]
    out += struct.pack("<i", len(folders))
    for i, (name, files, size) in enumerate(folders):
        if i == 0:
            out += s(name)
        out += struct.pack("<id", files, size)
    parent = "<i" if version >= 8 else "<h"
    # Not breadth-first: a file of the inner folder comes before its folders.
    entries = [
        (t(2006, 1, 3), 7, 2, "vnútri.txt"),
        (t(2006, 1, 1), -1, 0, "Hudba a zvuky"),
        (t(2006, 1, 2), -2, 1, "Vnorený"),
        (t(2006, 1, 4), 2**31, 0, "veľký.iso"),
        (t(2006, 1, 5), 5 * 10**9, 1, "pieseň.mp3"),
        (t(2006, 1, 6), 0, 0, "prázdny.txt"),
    ]
    out += struct.pack("<i", len(entries))
    for when, size, up, name in entries:
        out += struct.pack("<Iq", when, size) + struct.pack(parent, up) + s(name)
    return out


write("v7_utf8.caf", caf(7, "utf-8"))
write("v8_cp1250.caf", caf(8, "cp1250"))
write("badmagic.caf", caf(8, "cp1250", magic=500410408 + 3 * 1000000000))
whole = caf(8, "utf-8")
write("cut.caf", whole[: len(whole) // 2])
