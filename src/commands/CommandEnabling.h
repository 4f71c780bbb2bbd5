#pragma once
// Enabling rules that several subsystems' commands share.
#include "commands/MainWindowHost.h"

namespace mavora {

// Query1 is open and holds at least one row.
inline bool HasRecords(MainWindowHost& host)
{
    return host.Query1().IsOpen() && host.Query1().RecordCount() > 0;
}

// The rows of Query1 are records of the catalogue: the rows of a command
// that are not (a join, an aggregate, computed columns) cannot be changed,
// so the commands that would change them are off.
inline bool ShowsRecords(MainWindowHost& host)
{
    return !(host.Query1().IsOpen() && host.Query1().IsReadOnly());
}

// There is a record that a command may change.
inline bool HasChangeableRecords(MainWindowHost& host)
{
    return HasRecords(host) && ShowsRecords(host);
}

}  // namespace mavora
