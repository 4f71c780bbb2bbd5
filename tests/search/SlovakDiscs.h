#pragma once
// A small catalogue with Slovak names for the search tests: music, a name
// with and without accents, old six-token lines and a quoted path, an empty
// line, an empty file list, a name stored with a blank, an empty date.
#include <string>
#include <string_view>
#include <vector>

#include "../catalogue/CatalogueFixture.h"
#include "shared/Cp1250.h"

namespace mavora::testing::search_core {

inline std::string Cp(std::u8string_view utf8) { return Utf8ToCp1250(std::string(utf8.begin(), utf8.end())); }

inline std::string Line(std::u8string_view path, std::string_view rest = ",A---,5.3.2003,4711") {
    return Cp(path) + std::string(rest);
}

inline std::vector<Disc> SlovakDiscs() {
    return {
        {"MOJE_MP3", "leto", {Line(u8"\\Hudba\\Pesnička.mp3"), Line(u8"\\Hudba\\SONG.MP3.TXT", ",A---,1.1.2004,10"),
                              Line(u8"\\Video\\film.mp4"), Line(u8"\\Zvuk\\zvuk.wav"), Line(u8"\\Hudba\\Pesnička.MP3.bak")},
         true, {2004, 3, 1}},
        {Cp(u8"Železnica"), Cp(u8"cesta vlakom, Žilina"),
         {Line(u8"\\Foto\\Železnica_Žilina.jpg"), Line(u8"\\Foto\\zeleznica.jpg"), Line(u8"\\Foto\\ŽELEZNÍCA.bmp"),
          Line(u8"\\Foto\\želeZnica_a_zeleznica.mp3"), Line(u8"\\Foto"), ""},
         true, {0, 0, 0}},
        {Cp(u8"Zlaté_hity"), Cp(u8"zlato, striebro"),
         {Line(u8"\\Staré\\a.mp3", ",A---,5. 3. 2003,12"), "\"\\Hudba\\x,y.mp3\",A---,1.1.2000,5", "",
          Line(u8"\\Zlato\\ZLATÓ.wma"), Line(u8"\\Zlato\\zlatô_112.wav"), Line(u8"\\Písmená\\a_á_ä_â.txt")},
         false, {2004, 3, 1}},
        {Cp(u8"Prázdny"), "", {}, false, {2004, 3, 1}},
        {Cp(u8"Lúč svetla"), "film", {Line(u8"\\Luc\\luc.mp3"), Line(u8"\\Lúč\\lúč.wma"), Line(u8"\\Lúč\\LUČ 12.mp4")},
         true, {1999, 12, 31}},
    };
}

}  // namespace mavora::testing::search_core
