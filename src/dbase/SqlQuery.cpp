#include "dbase/SqlQuery.h"

#include <sqlite3.h>
#include <strings.h>

#include <climits>
#include <cstdio>

#include "dbase/SqlText.h"
#include "shared/Cp1250.h"
#include "shared/Failure.h"

namespace mavora::dbase {
namespace {

constexpr const char* kModuleName = "mavora_dbf";
constexpr const char* kTableFile = "main.dbf";
// The names the table answers to in the schema main: main.dbf is table dbf
// of the schema main to SQLite.
constexpr const char* kTableNames[] = {"main", "dbf", "main.dbf"};
// The longest text or blob a command may build (a memo of a very large disc
// is a few megabytes).
constexpr int kMaxLength = 128 << 20;

struct CloseConnection {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct FinalizeStatement {
    void operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }
};
using Connection = std::unique_ptr<sqlite3, CloseConnection>;
using Statement = std::unique_ptr<sqlite3_stmt, FinalizeStatement>;

[[noreturn]] void Fail(const std::string& text) { throw Failure("SQL: " + text); }

bool SameName(const char* a, std::string_view b) {
    return a != nullptr && std::string_view(a).size() == b.size() && ::strncasecmp(a, b.data(), b.size()) == 0;
}

// The authorizer: while armed it lets through only what a SELECT does, and
// remembers what it refused, for the message.
struct Guard {
    bool armed = false;
    std::string refused;
};

const char* ActionName(int action) {
    switch (action) {
    case SQLITE_INSERT: return "INSERT";
    case SQLITE_UPDATE: return "UPDATE";
    case SQLITE_DELETE: return "DELETE";
    case SQLITE_ATTACH: return "ATTACH";
    case SQLITE_DETACH: return "DETACH";
    case SQLITE_PRAGMA: return "PRAGMA";
    case SQLITE_TRANSACTION: return "a transaction";
    case SQLITE_SAVEPOINT: return "SAVEPOINT";
    case SQLITE_ALTER_TABLE: return "ALTER TABLE";
    case SQLITE_REINDEX: return "REINDEX";
    case SQLITE_ANALYZE: return "ANALYZE";
    case SQLITE_CREATE_INDEX:
    case SQLITE_CREATE_TABLE:
    case SQLITE_CREATE_TEMP_INDEX:
    case SQLITE_CREATE_TEMP_TABLE:
    case SQLITE_CREATE_TEMP_TRIGGER:
    case SQLITE_CREATE_TEMP_VIEW:
    case SQLITE_CREATE_TRIGGER:
    case SQLITE_CREATE_VIEW:
    case SQLITE_CREATE_VTABLE: return "CREATE";
    case SQLITE_DROP_INDEX:
    case SQLITE_DROP_TABLE:
    case SQLITE_DROP_TEMP_INDEX:
    case SQLITE_DROP_TEMP_TABLE:
    case SQLITE_DROP_TEMP_TRIGGER:
    case SQLITE_DROP_TEMP_VIEW:
    case SQLITE_DROP_TRIGGER:
    case SQLITE_DROP_VIEW:
    case SQLITE_DROP_VTABLE: return "DROP";
    default: return "this statement";
    }
}

std::string Refused(int action, const char* arg3, const char* arg4) {
    switch (action) {
    case SQLITE_FUNCTION:
        return std::string(arg4 != nullptr ? arg4 : "") + "()";
    case SQLITE_PRAGMA:
        return std::string("PRAGMA ") + (arg3 != nullptr ? arg3 : "");
    case SQLITE_INSERT:
    case SQLITE_UPDATE:
    case SQLITE_DELETE:
        // CREATE and DROP are checked first as a change of the schema table.
        if (arg3 != nullptr && std::string_view(arg3).rfind("sqlite_", 0) == 0) return "CREATE or DROP";
        break;
    default:
        break;
    }
    return ActionName(action);
}

int Authorize(void* data, int action, const char* arg3, const char* arg4, const char*, const char*) {
    auto& guard = *static_cast<Guard*>(data);
    if (!guard.armed) return SQLITE_OK;
    switch (action) {
    case SQLITE_SELECT:
    case SQLITE_READ:
    case SQLITE_RECURSIVE:
        return SQLITE_OK;
    case SQLITE_FUNCTION:
        // Extension loading is off on the connection as well.
        // fts3_tokenizer() gives out, and with two arguments takes, a pointer
        // to code: no command needs it.
        if (!SameName(arg4, "load_extension") && !SameName(arg4, "fts3_tokenizer")) return SQLITE_OK;
        break;
    default:
        break;
    }
    if (guard.refused.empty()) guard.refused = Refused(action, arg3, arg4);
    return SQLITE_DENY;
}

// SQLite names the table as its schema holds it: main.dbf is table dbf of
// the schema main. A message about table dbf names it main.dbf, as the
// user wrote it.
std::string NamedAsTheUserDoes(std::string message) {
    const std::string said = "table dbf ";
    if (message.rfind(said, 0) == 0) message.replace(0, said.size(), "table " + std::string(kTableFile) + " ");
    return message;
}

// The progress handler: the caller's watch, with what the table has read.
struct Watching {
    const SqlWatch* watch = nullptr;
    const SqlTableStats* stats = nullptr;
    bool interrupted = false;
};

int WatchStep(void* data) {
    auto& watching = *static_cast<Watching*>(data);
    if (!watching.interrupted) {
        try {
            watching.interrupted = (*watching.watch)(*watching.stats);
        } catch (...) {
            // A watch that fails cannot say whether to go on: stopping is safe.
            watching.interrupted = true;
        }
    }
    return watching.interrupted ? 1 : 0;
}

class Session {
public:
    Session(DbfTable& table, SqlTableStats& stats) {
        sqlite3* raw = nullptr;
        const int rc = sqlite3_open_v2(":memory:", &raw,
                                       SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_MEMORY |
                                           SQLITE_OPEN_PRIVATECACHE | SQLITE_OPEN_EXRESCODE,
                                       nullptr);
        m_db.reset(raw);
        if (rc != SQLITE_OK) Fail(raw != nullptr ? sqlite3_errmsg(raw) : "cannot open a connection");
        sqlite3_db_config(db(), SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
        sqlite3_db_config(db(), SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
        sqlite3_db_config(db(), SQLITE_DBCONFIG_ENABLE_FTS3_TOKENIZER, 0, nullptr);
        Exec("PRAGMA temp_store = MEMORY");
        RegisterSqlTextFunctions(db());
        RegisterDbfModule(db(), kModuleName, table, stats);
        for (const char* name : kTableNames)
            Exec(std::string("CREATE VIRTUAL TABLE main.\"") + name + "\" USING " + kModuleName);
        Exec("PRAGMA query_only = 1");
        sqlite3_limit(db(), SQLITE_LIMIT_ATTACHED, 0);
        sqlite3_limit(db(), SQLITE_LIMIT_LENGTH, kMaxLength);
        sqlite3_set_authorizer(db(), Authorize, &m_guard);
        m_guard.armed = true;
    }

    sqlite3* db() const { return m_db.get(); }

    // Lets watch end the command (see SqlWatch); nothing when it is empty.
    void Watch(const SqlWatch& watch, const SqlTableStats& stats) {
        if (!watch) return;
        m_watching = {&watch, &stats, false};
        sqlite3_progress_handler(db(), kSqlWatchSteps, WatchStep, &m_watching);
    }
    bool Interrupted() const { return m_watching.interrupted; }

    // Prepares the statement at text, advancing text past it. Null when the
    // text holds only blanks, comments or ";".
    Statement Prepare(std::string_view& text) {
        m_guard.refused.clear();
        sqlite3_stmt* raw = nullptr;
        const char* tail = nullptr;
        const int rc = sqlite3_prepare_v3(db(), text.data(), int(text.size()), 0, &raw, &tail);
        Statement stmt(raw);
        if (rc != SQLITE_OK) {
            if (Interrupted()) throw SqlInterrupted();
            std::string message = NamedAsTheUserDoes(sqlite3_errmsg(db()));
            if (!m_guard.refused.empty())
                message += " (" + m_guard.refused + "): only a single SELECT that reads the catalogue can run";
            Fail(message);
        }
        const size_t used = size_t(tail - text.data());
        text.remove_prefix(used == 0 && !stmt ? text.size() : used);
        return stmt;
    }

private:
    void Exec(const std::string& sql) {
        char* error = nullptr;
        if (sqlite3_exec(db(), sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
            const std::string message = error != nullptr ? error : sqlite3_errmsg(db());
            sqlite3_free(error);
            Fail(message);
        }
    }

    Connection m_db;
    Guard m_guard;
    Watching m_watching;
};

void RequireQuery(sqlite3_stmt* stmt) {
    if (sqlite3_stmt_isexplain(stmt) != 0 || !sqlite3_stmt_readonly(stmt) || sqlite3_column_count(stmt) == 0)
        Fail("only a single SELECT that reads the catalogue can run");
}

bool IsTableColumn(sqlite3_stmt* stmt, int column, std::string_view name) {
    if (!SameName(sqlite3_column_database_name(stmt, column), "main")) return false;
    if (!SameName(sqlite3_column_origin_name(stmt, column), name)) return false;
    const char* table = sqlite3_column_table_name(stmt, column);
    for (const char* ours : kTableNames)
        if (SameName(table, ours)) return true;
    return false;
}

// The result columns are the table's columns in order, under their names,
// then _RECNO.
bool RecordShaped(sqlite3_stmt* stmt, const std::vector<FieldDef>& fields) {
    if (sqlite3_column_count(stmt) != int(fields.size()) + 1) return false;
    for (int i = 0; i <= int(fields.size()); ++i) {
        const std::string name = i < int(fields.size()) ? Cp1250ToUtf8(fields[size_t(i)].name) : kRecnoColumn;
        if (!SameName(sqlite3_column_name(stmt, i), name) || !IsTableColumn(stmt, i, name)) return false;
    }
    return true;
}

// A step that did not end with SQLITE_DONE.
[[noreturn]] void FailStep(const Session& session) {
    if (session.Interrupted()) throw SqlInterrupted();
    Fail(sqlite3_errmsg(session.db()));
}

// The record numbers of a record-shaped command, or nullopt when a record
// comes twice (or the wrapped command does not prepare).
std::optional<std::vector<uint32_t>> RecordNumbers(Session& session, std::string_view statement) {
    // The statement as SQLite delimited it; a closing ";" cannot stand
    // inside the parentheses. The line breaks end a trailing "--" comment.
    if (!statement.empty() && statement.back() == ';') statement.remove_suffix(1);
    const std::string wrappedText = std::string("SELECT \"") + kRecnoColumn + "\" FROM (\n" +
                                    std::string(statement) + "\n)";
    std::string_view text = wrappedText;
    Statement wrapped;
    try {
        wrapped = session.Prepare(text);
    } catch (const SqlInterrupted&) {
        throw;
    } catch (const Failure&) {
        return std::nullopt;
    }
    if (!wrapped || !text.empty()) return std::nullopt;
    RequireQuery(wrapped.get());
    if (sqlite3_column_count(wrapped.get()) != 1 || !IsTableColumn(wrapped.get(), 0, kRecnoColumn))
        return std::nullopt;

    std::vector<uint32_t> rows;
    std::vector<bool> seen;
    int rc;
    while ((rc = sqlite3_step(wrapped.get())) == SQLITE_ROW) {
        const sqlite3_int64 recno = sqlite3_column_int64(wrapped.get(), 0);
        if (sqlite3_column_type(wrapped.get(), 0) != SQLITE_INTEGER || recno < 1 || recno > UINT32_MAX)
            return std::nullopt;
        const auto index = size_t(recno - 1);
        if (index >= seen.size()) seen.resize(std::max(index + 1, seen.size() * 2));
        if (seen[index]) return std::nullopt;
        seen[index] = true;
        rows.push_back(uint32_t(index));
    }
    if (rc != SQLITE_DONE) FailStep(session);
    return rows;
}

std::shared_ptr<const SqlValues> Values(Session& session, sqlite3_stmt* stmt, const std::vector<FieldDef>& fields,
                                        const SqlLimits& limits) {
    auto values = std::make_shared<SqlValues>();
    const int columnCount = sqlite3_column_count(stmt);
    for (int i = 0; i < columnCount; ++i) {
        FieldDef column;
        const char* name = sqlite3_column_name(stmt, i);
        column.name = Utf8ToCp1250(name != nullptr ? name : "");
        // A table column taken unchanged keeps its type, so that a memo
        // still shows as a memo.
        for (const FieldDef& field : fields)
            if (IsTableColumn(stmt, i, Cp1250ToUtf8(field.name))) column.type = field.type;
        values->columns.push_back(std::move(column));
    }
    size_t bytes = 0;
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        if (values->RowCount() >= limits.maxValueRows)
            Fail("the command gives more than " + std::to_string(limits.maxValueRows) + " rows");
        for (int i = 0; i < columnCount; ++i) {
            if (sqlite3_column_type(stmt, i) == SQLITE_NULL) {
                values->cells.emplace_back();
                continue;
            }
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
            const std::string_view utf8(text != nullptr ? text : "", size_t(sqlite3_column_bytes(stmt, i)));
            values->cells.emplace_back(Utf8ToCp1250(utf8));
            bytes += values->cells.back()->size() + sizeof(std::optional<std::string>);
        }
        if (bytes > limits.maxValueBytes)
            Fail("the rows of the command take more than " + std::to_string(limits.maxValueBytes >> 20) +
                 " MB of memory");
    }
    if (rc != SQLITE_DONE) FailStep(session);
    return values;
}

}  // namespace

std::string SqlCharactersCp1250Lacks(std::string_view sqlUtf8) {
    std::string named;
    for (const LackingCharacter& character : CharactersCp1250Lacks(sqlUtf8)) {
        // The code point too, for characters a terminal or font may not show.
        char code[16];
        std::snprintf(code, sizeof code, "U+%04X", unsigned(character.codePoint));
        if (!named.empty()) named += ", ";
        named += "\"" + character.utf8 + "\" (" + code + ")";
    }
    return named;
}

SqlResult RunSqlCommand(const std::filesystem::path& dir, std::string_view sqlUtf8, const SqlLimits& limits,
                        const SqlWatch& watch) {
    if (sqlUtf8.find('\0') != std::string_view::npos) Fail("the command holds a NUL character");
    if (sqlUtf8.size() > size_t(INT_MAX)) Fail("the command is too long");

    SqlResult result;
    result.table = DbfTable::Open(dir / kTableFile, OpenMode::Shared);
    SqlTableStats stats;
    {
        Session session(*result.table, stats);
        session.Watch(watch, stats);

        std::string_view text = sqlUtf8;
        Statement stmt;
        std::string_view statementText;
        while (!stmt && !text.empty()) {
            const std::string_view start = text;
            stmt = session.Prepare(text);
            statementText = start.substr(0, start.size() - text.size());
        }
        if (!stmt) Fail("the command is empty");
        // Whatever follows may be blanks and comments only.
        while (!text.empty()) {
            Statement extra;
            try {
                extra = session.Prepare(text);
            } catch (const Failure& failure) {
                Fail(std::string("only one statement can run; the next one fails: ") + (failure.what() + 5));
            }
            if (extra) Fail("only one statement can run");
        }
        RequireQuery(stmt.get());

        const std::vector<FieldDef>& fields = result.table->Fields();
        std::optional<std::vector<uint32_t>> rows;
        if (RecordShaped(stmt.get(), fields)) rows = RecordNumbers(session, statementText);
        if (rows)
            result.rows = std::move(*rows);
        else
            result.values = Values(session, stmt.get(), fields, limits);
    }
    result.stats = stats;
    return result;
}

}  // namespace mavora::dbase
