"""Makes a catalogue main.dbf/main.dbt with Debian's python3-dbf, the way
another dBASE tool would, for the report tests:

    python_catalogue.py DIR

dBASE III+ with memo, Windows-1250, the eleven catalogue columns; four
records, the third of them deleted.
"""
import datetime
import sys

import dbf

LAYOUT = ("PORADIE N(6,0); NAZOV_CD C(32); CONT_MP3 L; SUBOROV_CD N(6,0); SUBORY M; POZNAMKA C(70); "
          "IN_DATE_1 D; POZIC C(64); D_POZIC D; MOV_FLAG C(16); INE_F C(64)")

ROWS = [
    (1, "Hudba_\u017dlt\u00fd_k\u00f4\u0148_a_pesni\u010dky", True, 3,
     "\\Hudba,----,5.3.2003,0\r\n"
     "\\Hudba\\\u017dlt\u00fd_k\u00f4\u0148.mp3,A---,5.3.2003,4711\r\n"
     "\\Hudba\\Star\u00e9,A---,5. 3. 2003,2048\r\n",
     "pesni\u010dky z chaty, rok 2003 a e\u0161te nie\u010do navy\u0161e",
     datetime.date(2003, 3, 5), "", None, "XX_NM", ""),
    (2, "PR\u00c1ZDNY", False, 0, "", "", datetime.date(2004, 1, 2), "", None, "XX_NM", ""),
    (3, "ZMAZAN\u00dd", False, 1, "\\x,A---,1.1.2001,1\r\n", "", None, "", None, "", ""),
    (4, "DVD", None, 1, "\\image.iso,A---,1.2.2024,4400000000\r\n", "film", datetime.date(2024, 2, 1),
     "Jano", datetime.date(2024, 3, 1), "MXA-----------CX", "dokument"),
]


def main(folder):
    table = dbf.Table(folder + "/main.dbf", LAYOUT, dbf_type="db3", codepage="cp1250")
    table.open(dbf.READ_WRITE)
    for row in ROWS:
        table.append(row)
    dbf.delete(table[2])
    table.close()


if __name__ == "__main__":
    main(sys.argv[1])
