#pragma once
// Byte layout of the dBASE files the engine reads and writes.
//
// .dbf table file (dBASE III+ and dBASE IV share it; all numbers little endian)
//
//   offset  size  meaning
//   0       1     version byte: 0x03 III without memo, 0x83 III+ with memo,
//                 0x8B IV with memo, 0x04/0x8C dBASE 7 (other layout, refused)
//   1       3     date of last update: year - 1900, month, day
//   4       4     number of records, deleted ones included
//   8       2     header length: the offset of the first record
//   10      2     record length, the deletion flag byte included
//   12      2     reserved
//   14      1     dBASE IV: incomplete transaction flag
//   15      1     dBASE IV: encryption flag
//   16      12    reserved for multi-user use
//   28      1     production index (.mdx) flag
//   29      1     language driver byte (0xC8 = Windows-1250)
//   30      2     reserved
//   32      32*n  field descriptors, one per column (below)
//   32+32n  1     0x0D, the end of the descriptors
//   ...           padding up to the header length (readers must skip it)
//   hdrlen  reclen*count  records
//   end     1     0x1A end-of-file marker (optional for readers)
//
// Field descriptor (32 bytes)
//
//   0       11    name, ASCII, NUL padded (up to 10 characters)
//   11      1     type: C N L D M (F, dBASE IV float, is read as N)
//   12      4     reserved (memory address in dBASE's own tables)
//   16      1     length in the record
//   17      1     decimal count (numeric only)
//   18      14    reserved (work area, set-fields flag, index flag)
//
// Record: one flag byte (' ' live, '*' deleted), then the fields in order,
// each as text: C blank padded, N right aligned, L one of T F Y N ? or blank,
// D YYYYMMDD or blanks, M the first memo block as up to 10 digits (blanks,
// NULs or 0 mean no memo; other writers leave the digits left aligned).
//
// .dbt memo file, dBASE III+ (version 0x83)
//
//   0       4     next free block
//   4       508   unused (the header fills block 0)
//   block n at n*512: the text, ended by 0x1A 0x1A, padded to the block size
//
// .dbt memo file, dBASE IV (version 0x8B)
//
//   0       4     next free block
//   4       4     reserved
//   8       8     name of the .dbf without extension
//   16      4     reserved
//   20      2     block size in bytes
//   22      490   reserved (the header is 512 bytes whatever the block size;
//                 blocks are numbered from the start of the file)
//   block n at n*blocksize:
//     0     4     FF FF 08 00
//     4     4     length of the memo, these 8 bytes included
//     8     ...   the text, padded to the block size
//
// Locks (Linux open file description locks, on the .dbf only; bytes far past
// any real file so that they never cover data another program locks):
//
//   kOpenLockByte   read lock while open shared, write lock while exclusive
//   kWriteLockByte  write lock for the duration of one write (memo, record,
//                   header), and for the recovery of an interrupted switch
#include <cstddef>
#include <cstdint>
#include <string>

namespace mavora::dbase::format {

constexpr uint8_t kVersionDbase3 = 0x03;
constexpr uint8_t kVersionDbase3Memo = 0x83;
constexpr uint8_t kVersionDbase4Memo = 0x8B;
constexpr uint8_t kVersionDbase7 = 0x04;
constexpr uint8_t kVersionDbase7Memo = 0x8C;
constexpr uint8_t kLanguageCp1250 = 0xC8;

constexpr size_t kHeaderSize = 32;
constexpr size_t kDescriptorSize = 32;
constexpr uint8_t kDescriptorEnd = 0x0D;
constexpr uint8_t kEndOfFile = 0x1A;

constexpr size_t kOffVersion = 0;
constexpr size_t kOffUpdate = 1;
constexpr size_t kOffCount = 4;
constexpr size_t kOffHeaderLength = 8;
constexpr size_t kOffRecordLength = 10;
constexpr size_t kOffLanguage = 29;

constexpr size_t kFieldNameSize = 11;
constexpr size_t kFieldOffType = 11;
constexpr size_t kFieldOffLength = 16;
constexpr size_t kFieldOffDecimals = 17;

constexpr char kRecordLive = ' ';
constexpr char kRecordDeleted = '*';

constexpr uint32_t kMemoHeaderSize = 512;
constexpr uint32_t kDbase3BlockSize = 512;
constexpr size_t kMemoOffNextFree = 0;
constexpr size_t kMemoOffDbase4BlockSize = 20;
constexpr uint8_t kMemoDbase4Signature[4] = {0xFF, 0xFF, 0x08, 0x00};
constexpr uint32_t kMemoDbase4BlockHeader = 8;
constexpr int kMemoPointerWidth = 10;

constexpr int64_t kOpenLockByte = 0x7FFFFFF0;
constexpr int64_t kWriteLockByte = 0x7FFFFFF1;

inline uint32_t GetLe32(const void* p) {
    const auto* b = static_cast<const unsigned char*>(p);
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}
inline uint16_t GetLe16(const void* p) {
    const auto* b = static_cast<const unsigned char*>(p);
    return uint16_t(b[0] | b[1] << 8);
}
inline void PutLe32(void* p, uint32_t v) {
    auto* b = static_cast<unsigned char*>(p);
    b[0] = uint8_t(v);
    b[1] = uint8_t(v >> 8);
    b[2] = uint8_t(v >> 16);
    b[3] = uint8_t(v >> 24);
}
inline void PutLe16(void* p, uint16_t v) {
    auto* b = static_cast<unsigned char*>(p);
    b[0] = uint8_t(v);
    b[1] = uint8_t(v >> 8);
}

inline bool HasMemoFlag(uint8_t version) { return (version & 0x80) != 0; }

}  // namespace mavora::dbase::format
