// The network's data in a database: stazione-cli db import/query/check and collect --db, on
// SQLite and on a private PostgreSQL server started for the test run.

#include "db/database.h"
#include "db/store.h"
#include "support/cli_run.h"
#include "support/postgres_test_db.h"
#include "support/program_env.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QThread>
#include <QUuid>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <optional>
#include <unistd.h>
#include <vector>

using namespace stazione;

namespace {

using Ran = stazione::testing::CliRun;

Ran cli(const QStringList& arguments,
        const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment())
{
    stazione::testing::CliStart start;
    start.env = env;
    return stazione::testing::runCli(arguments, start);
}

void writeFile(const QString& path, const QByteArray& bytes, bool append = false)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(append ? QIODevice::Append : QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

QList<QByteArray> fileLines(const QString& path, bool sorted = true)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QList<QByteArray> out;
    while (!f.atEnd()) {
        QByteArray l = f.readLine();
        while (l.endsWith('\n') || l.endsWith('\r'))
            l.chop(1);
        out << l;
    }
    if (sorted)
        std::sort(out.begin(), out.end());
    return out;
}

// A connection of the test's own to look at the tables.
class Look {
public:
    explicit Look(const QString& url)
    {
        auto opened = db::Database::open(url);
        EXPECT_TRUE(opened.ok()) << qPrintable(opened ? QString() : opened.error().message);
        if (opened)
            m_db = std::move(*opened);
    }
    // Every row, its columns as text joined by blanks.
    QStringList column(const QString& sql)
    {
        QStringList out;
        if (!m_db)
            return out;
        QSqlQuery q(m_db->sql());
        EXPECT_TRUE(q.exec(sql)) << qPrintable(q.lastError().text()) << " " << qPrintable(sql);
        while (q.next()) {
            QStringList cells;
            for (int c = 0; c < q.record().count(); ++c)
                cells << q.value(c).toString();
            out << cells.join(' ');
        }
        return out;
    }
    qint64 number(const QString& sql)
    {
        const QStringList c = column(sql);
        return c.isEmpty() ? -1 : c.first().toLongLong();
    }
    bool exec(const QString& sql)
    {
        QSqlQuery q(m_db->sql());
        const bool ok = q.exec(sql);
        EXPECT_TRUE(ok) << qPrintable(q.lastError().text());
        return ok;
    }
    // Every stored line of a station, by folder, sorted (a station's lines have no order of their
    // own: each is a record, whichever archive brought it).
    QList<QByteArray> lines(const QString& folder)
    {
        QList<QByteArray> out;
        for (const QString& t :
             column(QStringLiteral("SELECT l.text FROM lines l JOIN stations s ON s.id = l.station_id "
                                   "WHERE s.folder = '%1'")
                        .arg(folder)))
            out << t.toUtf8();
        std::sort(out.begin(), out.end());
        return out;
    }

private:
    std::unique_ptr<db::Database> m_db;
};

QByteArray reportLine(const QString& name, const QString& number, const QString& result,
                      const QString& archive, const QString& start)
{
    QJsonObject o;
    o.insert("start", start);
    o.insert("end", start);
    o.insert("station", 1);
    o.insert("name", name);
    o.insert("number", number);
    o.insert("result", result);
    o.insert("attempts", 1);
    o.insert("new_lines", 3);
    o.insert("total_lines", 3);
    o.insert("complete", true);
    o.insert("battery", "12.60");
    o.insert("memory_possible", "5000");
    o.insert("memory_available", "4990");
    o.insert("clock_drift_s", -4);
    o.insert("clock_corrected", false);
    o.insert("error", result == "ok" ? "" : "NO CARRIER");
    o.insert("file", "");
    o.insert("archive", archive);
    return QJsonDocument(o).toJson(QJsonDocument::Compact) + '\n';
}

// A data root as two nights of collection leave it: Alfa with values, a gap and a line of
// another shape, Beta with two lines, and a report line of a call that failed.
class DataRoot : public ::testing::Test {
protected:
    void SetUp() override
    {
        alfa = root.filePath("Alfa/Alfa_archivio.txt");
        beta = root.filePath("Beta/Beta_archivio.txt");
        writeFile(alfa, "05/12/2026 14:30:00;1.5;-2.25;300\r\n"
                        "05/12/2026 14:40:00;1.75;;301\r\n"
                        "MEMORIA PIENA\r\n"
                        "05/12/2026 14:50:00;2;-2.5;302.125\r\n");
        writeFile(beta, "06/12/2026 01:00:00;10\r\n06/12/2026 02:00:00;11\r\n");
        writeFile(root.filePath("raccolta.jsonl"),
                  reportLine("Alfa", "111", "ok", alfa, "2026-12-05T02:00:00+01:00") +
                      reportLine("Beta", "222", "ok", beta, "2026-12-06T02:00:00+01:00") +
                      reportLine("Gamma", "333", "no-carrier", "", "2026-12-06T02:05:00+01:00") +
                      "{\"start\":\"2026-12-0"); // a line cut short by a crash
    }

    virtual QString url() { return QStringLiteral("sqlite:") + work.filePath("net.sqlite"); }

    Ran import() { return cli({"db", "import", root.path(), "--db", url()}); }
    Ran check() { return cli({"db", "check", "--db", url(), root.path()}); }

    void expectImported()
    {
        Look look(url());
        EXPECT_EQ(look.column("SELECT version FROM schema_version"),
                  QStringList{QString::number(db::kSchemaVersion)});
        EXPECT_EQ(
            look.column(
                "SELECT name, number, COALESCE(folder, '-'), directory_row FROM stations ORDER BY name"),
            (QStringList{"Alfa 111 Alfa 1", "Beta 222 Beta 1", "Gamma 333 - 1"}));
        EXPECT_EQ(look.lines("Alfa"), fileLines(alfa));
        EXPECT_EQ(look.lines("Beta"), fileLines(beta));
        EXPECT_EQ(look.number("SELECT COUNT(*) FROM lines"), 6);
        // A line's values in one row, a gap a null.
        EXPECT_EQ(look.column("SELECT CAST(r.vals AS TEXT) FROM readings r JOIN stations s ON s.id = "
                              "r.station_id WHERE s.name = 'Alfa' AND r.time = '2026-12-05T14:40:00'"),
                  QStringList{url().startsWith("sqlite:") ? "[1.75,null,301]" : "{1.75,NULL,301}"});
        // Three values, two and three: the gap and the line of another shape give no row.
        EXPECT_EQ(look.column("SELECT replace(CAST(m.time AS TEXT), ' ', 'T'), m.channel, m.value FROM "
                              "measurements m JOIN stations s "
                              "ON s.id = m.station_id WHERE s.name = 'Alfa' ORDER BY m.time, m.channel"),
                  (QStringList{"2026-12-05T14:30:00 0 1.5", "2026-12-05T14:30:00 1 -2.25",
                               "2026-12-05T14:30:00 2 300", "2026-12-05T14:40:00 0 1.75",
                               "2026-12-05T14:40:00 2 301", "2026-12-05T14:50:00 0 2",
                               "2026-12-05T14:50:00 1 -2.5", "2026-12-05T14:50:00 2 302.125"}));
        EXPECT_EQ(look.number("SELECT COUNT(*) FROM measurements"), 10);
        EXPECT_EQ(
            look.column("SELECT s.name, c.result, c.started, c.battery, c.memory_available, c.clock_drift_s, "
                        "c.complete, c.error FROM collections c "
                        "JOIN stations s ON s.id = c.station_id ORDER BY c.started"),
            (QStringList{"Alfa ok 2026-12-05T02:00:00+01:00 12.6 4990 -4 1 ",
                         "Beta ok 2026-12-06T02:00:00+01:00 12.6 4990 -4 1 ",
                         "Gamma no-carrier 2026-12-06T02:05:00+01:00 12.6 4990 -4 1 NO CARRIER"}));
    }

    QTemporaryDir root;
    QTemporaryDir work;
    QString alfa;
    QString beta;
};

} // namespace

TEST(DatabaseUrl, BothKindsAreReadAndWrongOnesRefused)
{
    auto lite = db::parseDatabaseUrl("sqlite:/srv/dati/net.sqlite");
    ASSERT_TRUE(lite.ok());
    EXPECT_FALSE(lite->postgres);
    EXPECT_EQ(lite->path, "/srv/dati/net.sqlite");

    auto pg = db::parseDatabaseUrl("postgresql://raccolta:s%40greto@db.example:5433/rete");
    ASSERT_TRUE(pg.ok());
    EXPECT_TRUE(pg->postgres);
    EXPECT_EQ(pg->user, "raccolta");
    EXPECT_EQ(pg->password, "s@greto");
    EXPECT_EQ(pg->host, "db.example");
    EXPECT_EQ(pg->port, 5433);
    EXPECT_EQ(pg->name, "rete");
    EXPECT_FALSE(pg->shown().contains("greto")); // messages never show the password

    auto socket = db::parseDatabaseUrl("postgresql:///rete?host=/run/postgresql");
    ASSERT_TRUE(socket.ok());
    EXPECT_EQ(socket->host, "/run/postgresql");
    EXPECT_EQ(socket->name, "rete");

    for (const char* wrong :
         {"sqlite:", "mysql://h/d", "postgresql://host/", "postgresql:///rete", "net.sqlite"})
        EXPECT_FALSE(db::parseDatabaseUrl(wrong).ok()) << wrong;
}

// A URL that cannot be used is a usage error told before anything is done, and its password
// is never shown: the messages of a night's run end up in the system's journal.
TEST(DatabaseUrl, AMalformedUrlIsAUsageErrorThatNeverShowsThePassword)
{
    const QString password = "Segreto99";
    const QStringList malformed{
        "postgresql://raccolta:Segreto99@db.example:99999/rete", // a port out of range
        "postgresql://raccolta:Segreto99@db.example:porta/rete", // a port that is no number
        "postgresql://raccolta:Segreto99@[db.example/rete",      // a "["
        "postgresql://raccolta:Segr%eto99@db.example/rete",      // a "%" in the password
        "postgresql://raccolta:Segreto99@db.example",            // no database
        "postgresql://raccolta:Segreto99@/rete",                 // no host
        "mysql://raccolta:Segreto99@db.example/rete",            // no database URL at all
        "postgresql://db.example:99999/rete?user=raccolta&password=Segreto99",
    };
    QTemporaryDir root;
    for (const QString& url : malformed) {
        const auto parsed = db::parseDatabaseUrl(url);
        ASSERT_FALSE(parsed.ok()) << qPrintable(url);
        EXPECT_FALSE(parsed.error().message.contains("Segr")) << qPrintable(parsed.error().message);
        EXPECT_TRUE(parsed.error().message.contains("db.example") || parsed.error().message.contains("/rete"))
            << qPrintable(parsed.error().message);
        for (const QStringList& verb :
             {QStringList{"db", "query", "--station", "Alfa"}, QStringList{"db", "import", root.path()},
              QStringList{"db", "check", root.path()}, QStringList{"report", root.path()},
              QStringList{"collect", "--port", "3", "--dir", root.path()}}) {
            const Ran r = cli(verb + QStringList{"--db", url});
            EXPECT_EQ(r.exitCode, 2) << qPrintable(verb.join(' ')) << " " << qPrintable(url);
            EXPECT_FALSE(r.err.isEmpty());
            EXPECT_FALSE(r.err.contains("Segr")) << qPrintable(r.err);
            EXPECT_FALSE(r.outBytes.contains("Segr")) << r.outBytes.constData();
        }
    }
    EXPECT_EQ(QDir(root.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList());
    // A URL that is fine shows no password either when the server cannot be reached.
    EXPECT_EQ(db::withoutPassword("postgresql://raccolta:" + password + "@db.example:5433/rete"),
              "postgresql://raccolta:***@db.example:5433/rete");
    EXPECT_EQ(db::withoutPassword("postgresql://raccolta:a@b/c@db.example/rete"),
              "postgresql://raccolta:***@db.example/rete");
}

TEST_F(DataRoot, ImportStoresEveryLineValueAndReportLineOnce)
{
    const Ran first = import();
    ASSERT_EQ(first.exitCode, 0) << qPrintable(first.err);
    EXPECT_TRUE(first.outBytes.contains("2 stations, 6 lines added, 3 of 3 report lines added"))
        << first.outBytes.constData();
    expectImported();

    const Ran again = import();
    ASSERT_EQ(again.exitCode, 0) << qPrintable(again.err);
    EXPECT_TRUE(again.outBytes.contains("2 stations, 0 lines added, 0 of 3 report lines added"))
        << again.outBytes.constData();
    expectImported();

    // The next night's lines are appended after the stored ones; Gamma's first archive gives the
    // station known from its failed call its folder.
    writeFile(alfa, "05/12/2026 15:00:00;3;;\r\n", true);
    const QString gamma = root.filePath("Gamma/Gamma_archivio.txt");
    writeFile(gamma, "07/12/2026 01:00:00;7\r\n");
    // The collection starts its line on a fresh line after the one cut short.
    writeFile(root.filePath("raccolta.jsonl"),
              "\n" + reportLine("Gamma", "333", "ok", gamma, "2026-12-07T02:00:00+01:00"), true);
    const Ran third = import();
    ASSERT_EQ(third.exitCode, 0) << qPrintable(third.err);
    EXPECT_TRUE(third.outBytes.contains("3 stations, 2 lines added, 1 of 4 report lines added"))
        << third.outBytes.constData();
    Look look(url());
    EXPECT_EQ(look.lines("Alfa"), fileLines(alfa));
    EXPECT_EQ(look.number("SELECT COUNT(*) FROM stations"), 3);
    EXPECT_EQ(look.number("SELECT COUNT(*) FROM collections c JOIN stations s ON s.id = c.station_id "
                          "WHERE s.folder = 'Gamma'"),
              2);
    EXPECT_EQ(look.number("SELECT COUNT(*) FROM measurements m JOIN stations s ON s.id = m.station_id "
                          "WHERE s.name = 'Alfa' AND m.time = '2026-12-05T15:00:00'"),
              1);
    const Ran checked = check();
    EXPECT_EQ(checked.exitCode, 0) << checked.outBytes.constData() << qPrintable(checked.err);
    EXPECT_TRUE(checked.outBytes.contains("matches the database"));
}

TEST_F(DataRoot, CheckTellsEveryDifferenceAndFails)
{
    ASSERT_EQ(import().exitCode, 0);
    ASSERT_EQ(check().exitCode, 0);
    {
        Look look(url());
        look.exec("UPDATE lines SET text = '05/12/2026 14:40:00;9;;301' WHERE text = "
                  "'05/12/2026 14:40:00;1.75;;301'");
        look.exec("DELETE FROM lines WHERE text = '06/12/2026 02:00:00;11'");
    }
    writeFile(root.filePath("Delta/Delta_archivio.txt"), "01/12/2026 00:00:00;1\r\n");
    const Ran checked = check();
    EXPECT_EQ(checked.exitCode, 1);
    const QString text = QString::fromUtf8(checked.outBytes);
    EXPECT_TRUE(text.contains("Alfa: line 2 differs: archive \"05/12/2026 14:40:00;1.75;;301\", database "
                              "\"05/12/2026 14:40:00;9;;301\""))
        << qPrintable(text);
    EXPECT_TRUE(text.contains("Beta: lines 2 to 2 of the archive are not in the database."))
        << qPrintable(text);
    EXPECT_TRUE(text.contains("Delta: not in the database (1 lines")) << qPrintable(text);
    EXPECT_FALSE(text.contains("matches"));

    // An import looks every line up: what was taken out by hand comes back.
    ASSERT_EQ(import().exitCode, 0);
    const QString after = QString::fromUtf8(check().outBytes);
    EXPECT_FALSE(after.contains("Beta:")) << qPrintable(after);
    EXPECT_FALSE(after.contains("Alfa:")) << qPrintable(after);
    EXPECT_FALSE(after.contains("Delta:")) << qPrintable(after);
    EXPECT_TRUE(after.contains("matches the database")) << qPrintable(after);

    // Lines the database holds beyond the archive (another PC's, or lost from this archive) are
    // no difference; an empty archive is.
    writeFile(beta, "06/12/2026 01:00:00;10\r\n");
    EXPECT_EQ(check().exitCode, 0);
    writeFile(root.filePath("Delta/Delta_archivio.txt"), "", false);
    EXPECT_EQ(check().exitCode, 0) << check().outBytes.constData();
}

TEST_F(DataRoot, QueryPrintsTheTableExportPrints)
{
    ASSERT_EQ(import().exitCode, 0);
    // The same values as export reads them from the archive (which holds one line export refuses).
    const QString sensor = work.filePath("alfa_sens.txt");
    QByteArray data;
    for (const QByteArray& l : fileLines(alfa, false)) {
        if (!l.startsWith("MEMORIA"))
            data += l + "\r\n";
    }
    writeFile(sensor, data);
    for (const QStringList& range :
         {QStringList{}, QStringList{"--from", "2026-12-05T14:40:00", "--to", "2026-12-05"},
          QStringList{"--channels", "2,0"}}) {
        const Ran exported = cli(QStringList{"export", sensor} + range);
        ASSERT_EQ(exported.exitCode, 0) << qPrintable(exported.err);
        const Ran queried = cli(QStringList{"db", "query", "--db", url(), "--station", "Alfa"} + range);
        ASSERT_EQ(queried.exitCode, 0) << qPrintable(queried.err);
        EXPECT_EQ(queried.outBytes, exported.outBytes) << qPrintable(range.join(' '));
    }
    const Ran some = cli({"db", "query", "--db", url(), "--station", "Alfa", "--from", "2026-12-05T14:35",
                          "--to", "2026-12-05T14:45:00", "--channels", "1,2"});
    EXPECT_EQ(some.outBytes, QByteArray("time,CH 1,CH 2\r\n2026-12-05T14:40:00,,301\r\n"));

    EXPECT_EQ(cli({"db", "query", "--db", url(), "--station", "Nessuna"}).exitCode, 2);
    EXPECT_EQ(cli({"db", "query", "--db", url()}).exitCode, 2);
    EXPECT_EQ(cli({"db", "query", "--db", url(), "--station", "Alfa", "--from", "ieri"}).exitCode, 2);
    EXPECT_EQ(cli({"db", "import", root.path()}).exitCode, 2); // no --db
    EXPECT_EQ(cli({"db", "import", work.filePath("nessuna"), "--db", url()}).exitCode, 2);
    EXPECT_EQ(cli({"export", alfa, "--db", url()}).exitCode, 2);
}

// query and check read a database: a SQLite file that is not there is refused, not created empty.
TEST_F(DataRoot, QueryAndCheckCreateNoDatabase)
{
    const QString missing = work.filePath("nessuna.sqlite");
    const QString url = "sqlite:" + missing;
    const Ran queried = cli({"db", "query", "--db", url, "--station", "Alfa"});
    EXPECT_EQ(queried.exitCode, 1);
    EXPECT_TRUE(queried.err.contains("there is no database " + missing)) << qPrintable(queried.err);
    EXPECT_TRUE(queried.outBytes.isEmpty());
    const Ran checked = cli({"db", "check", "--db", url, root.path()});
    EXPECT_EQ(checked.exitCode, 1);
    EXPECT_TRUE(checked.err.contains("there is no database " + missing)) << qPrintable(checked.err);
    EXPECT_FALSE(checked.outBytes.contains("matches"));
    EXPECT_EQ(QDir(work.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList());
}

// The table of a query written to a full disk or to a reader gone away is a failure, with its reason.
TEST_F(DataRoot, AQueryThatCannotBeWrittenOutFails)
{
    ASSERT_EQ(import().exitCode, 0);
    {
        QProcess p;
        p.setStandardOutputFile(QStringLiteral("/dev/full"));
        p.start(STAZIONE_CLI_PROGRAM, {"db", "query", "--db", url(), "--station", "Alfa"});
        ASSERT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitCode(), 1);
        const QString err = QString::fromLocal8Bit(p.readAllStandardError());
        EXPECT_TRUE(err.contains(QString::fromLocal8Bit(std::strerror(ENOSPC)))) << qPrintable(err);
    }
    QProcess p;
    p.setChildProcessModifier(stazione::testing::stdoutToAClosedPipe);
    p.start(STAZIONE_CLI_PROGRAM, {"db", "query", "--db", url(), "--station", "Alfa"});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 1);
    const QString err = QString::fromLocal8Bit(p.readAllStandardError());
    EXPECT_TRUE(err.contains(QString::fromLocal8Bit(std::strerror(EPIPE)))) << qPrintable(err);
}

// A station folder with %1, %2 or %L1 in its name is printed as it is.
TEST_F(DataRoot, CheckPrintsFolderNamesWithPercentSignsAsTheyAre)
{
    ASSERT_EQ(import().exitCode, 0);
    const QString odd = "Fonte 100%2 nord %1 %L1";
    writeFile(root.filePath(odd + "/" + odd + "_archivio.txt"), "01/12/2026 00:00:00;1\r\n");
    const Ran checked = check();
    EXPECT_EQ(checked.exitCode, 1);
    EXPECT_TRUE(QString::fromUtf8(checked.outBytes).contains(odd + ": not in the database (1 lines in "))
        << checked.outBytes.constData();
}

TEST_F(DataRoot, ADatabaseOfANewerSchemaOrOutOfReachIsRefused)
{
    ASSERT_EQ(import().exitCode, 0);
    {
        Look look(url());
        look.exec(QStringLiteral("UPDATE schema_version SET version = %1").arg(db::kSchemaVersion + 1));
    }
    const Ran newer = import();
    EXPECT_EQ(newer.exitCode, 1);
    EXPECT_TRUE(newer.err.contains(QStringLiteral("schema version %1").arg(db::kSchemaVersion + 1)))
        << qPrintable(newer.err);

    const Ran nowhere =
        cli({"db", "import", root.path(), "--db", "sqlite:" + work.filePath("no/such/folder/x.sqlite")});
    EXPECT_EQ(nowhere.exitCode, 1);
    EXPECT_TRUE(nowhere.err.contains("cannot be opened")) << qPrintable(nowhere.err);
}

// The README's table of the schema: table -> its columns, in their order.
std::map<QString, QStringList> documentedTables()
{
    QFile f(QDir(QStringLiteral(STAZIONE_SOURCE_DIR)).filePath(QStringLiteral("README.md")));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    std::map<QString, QStringList> tables;
    static const QRegularExpression row(QStringLiteral("^\\| `(\\w+)` \\| ([^|]*)\\|"));
    static const QRegularExpression name(QStringLiteral("`(\\w+)`"));
    bool inTable = false;
    for (const QString& line : QString::fromUtf8(f.readAll()).split('\n')) {
        if (line.startsWith(QLatin1String("| Table | Columns |")))
            inTable = true;
        else if (!line.startsWith('|'))
            inTable = false;
        const auto m = row.match(line);
        if (!inTable || !m.hasMatch())
            continue;
        // "`a`, `b` — unique (`a`)": the columns come before the dash.
        const QString cell = m.captured(2).section(QStringLiteral(" — "), 0, 0);
        QStringList& columns = tables[m.captured(1)];
        for (auto it = name.globalMatch(cell); it.hasNext();)
            columns << it.next().captured(1);
    }
    return tables;
}

TEST_F(DataRoot, TheTablesHaveTheDocumentedColumns)
{
    ASSERT_EQ(import().exitCode, 0);
    Look look(url());
    const auto tables = documentedTables();
    ASSERT_EQ(tables.size(), 9u);
    for (const auto& [table, documented] : tables)
        EXPECT_EQ(
            look.column(QStringLiteral("SELECT name FROM pragma_table_info('%1') ORDER BY cid").arg(table)),
            documented)
            << qPrintable(table);
    // The manual page's ".B table(a, b)" say the same.
    QFile man(
        QDir(QStringLiteral(STAZIONE_SOURCE_DIR)).filePath(QStringLiteral("packaging/man/stazione-cli.1")));
    ASSERT_TRUE(man.open(QIODevice::ReadOnly));
    const QString page = QString::fromUtf8(man.readAll());
    for (const auto& [table, documented] : tables)
        EXPECT_TRUE(
            page.contains(QStringLiteral(".B %1(%2)\n").arg(table, documented.join(QStringLiteral(", ")))))
            << qPrintable(table);
    EXPECT_EQ(look.column("PRAGMA journal_mode"), QStringList{"wal"});
    // A line twice, or a second reading at one time, is kept out by the keys.
    ASSERT_TRUE(look.exec("INSERT INTO lines VALUES (1, '05/12/2026 14:30:00;1.5;-2.25;300') ON CONFLICT DO "
                          "NOTHING"));
    ASSERT_TRUE(
        look.exec("INSERT INTO readings VALUES (1, '2026-12-05T14:30:00', '[9]') ON CONFLICT DO NOTHING"));
    EXPECT_EQ(look.number("SELECT COUNT(*) FROM lines WHERE text = '05/12/2026 14:30:00;1.5;-2.25;300'"), 1);
    EXPECT_EQ(look.number("SELECT COUNT(*) FROM measurements WHERE value = 9"), 0);
}

namespace {

using PostgresDataRoot = stazione::testing::OnPostgres<DataRoot>;

// Archives of many lines, each with four values.
QByteArray archiveOf(int lines, int firstDay)
{
    QByteArray out;
    QDateTime t(QDate(2026, 1, 1).addDays(firstDay), QTime(0, 0));
    for (int i = 0; i < lines; ++i) {
        out += t.toString("dd/MM/yyyy hh:mm:ss").toLatin1();
        for (int c = 0; c < 4; ++c)
            out += ';' + QByteArray::number(i % 1000) + '.' + QByteArray::number(c);
        out += "\r\n";
        t = t.addSecs(600);
    }
    return out;
}

} // namespace

TEST_F(PostgresDataRoot, ImportQueryAndCheckAsOnSQLite)
{
    const Ran first = import();
    ASSERT_EQ(first.exitCode, 0) << qPrintable(first.err);
    expectImported();
    const Ran again = import();
    ASSERT_EQ(again.exitCode, 0) << qPrintable(again.err);
    EXPECT_TRUE(again.outBytes.contains("0 lines added, 0 of 3 report lines added"))
        << again.outBytes.constData();
    expectImported();
    EXPECT_EQ(check().exitCode, 0);
    const Ran some = cli({"db", "query", "--db", url(), "--station", "Alfa", "--from", "2026-12-05T14:35",
                          "--to", "2026-12-05T14:45:00", "--channels", "1,2"});
    EXPECT_EQ(some.outBytes, QByteArray("time,CH 1,CH 2\r\n2026-12-05T14:40:00,,301\r\n"))
        << qPrintable(some.err);
}

// Line noise and the logger's Latin-1 characters are stored and compared like any line.
TEST_F(PostgresDataRoot, OddBytesAreStoredAndCheckedOnBothDatabases)
{
    writeFile(beta, QByteArray("06/12/2026 01:00:00;10\r\nTEMP 21\xB0"
                               "C\r\nrum\0ore\r\nGRADI \xC2\xB0\r\n",
                               54));
    for (const QString& target : {url(), QStringLiteral("sqlite:") + work.filePath("odd.sqlite")}) {
        const Ran imported = cli({"db", "import", root.path(), "--db", target});
        ASSERT_EQ(imported.exitCode, 0) << qPrintable(imported.err);
        Look look(target);
        QStringList held = look.column("SELECT l.text FROM lines l JOIN stations s ON s.id = l.station_id "
                                       "WHERE s.folder = 'Beta'");
        held.sort();
        EXPECT_EQ(held, (QStringList{"06/12/2026 01:00:00;10", QStringLiteral("GRADI °"),
                                     QStringLiteral("TEMP 21°C"), QStringLiteral("rum␀ore")}));
        const Ran checked = cli({"db", "check", "--db", target, root.path()});
        EXPECT_EQ(checked.exitCode, 0) << checked.outBytes.constData();
    }
}

// A logger whose clock was set back, or that gave a time twice, has values of a time already
// stored: the first stays, none is doubled, and every line is stored as it stands (a tab and a
// backslash too, which the bulk paths send as escapes).
TEST_F(PostgresDataRoot, ARepeatedTimeKeepsItsFirstValuesOnBothDatabases)
{
    writeFile(beta, "06/12/2026 01:00:00;10\r\n06/12/2026 02:00:00;11\r\n06/12/2026 03:00:00;12\r\n");
    for (const QString& target : {url(), QStringLiteral("sqlite:") + work.filePath("again.sqlite")}) {
        writeFile(beta, "06/12/2026 01:00:00;10\r\n06/12/2026 02:00:00;11\r\n06/12/2026 03:00:00;12\r\n");
        const Ran first = cli({"db", "import", root.path(), "--db", target});
        ASSERT_EQ(first.exitCode, 0) << qPrintable(first.err);
        writeFile(beta,
                  "06/12/2026 02:00:00;99\r\nNOTA\tC:\\dati\\\r\n06/12/2026 04:00:00;13\r\n"
                  "06/12/2026 04:00:00;14\r\n06/12/2026 05:00:00;15\r\n",
                  true);
        const Ran second = cli({"db", "import", root.path(), "--db", target});
        ASSERT_EQ(second.exitCode, 0) << qPrintable(second.err);
        EXPECT_TRUE(second.outBytes.contains("5 lines added")) << second.outBytes.constData();
        Look look(target);
        EXPECT_EQ(look.lines("Beta"), fileLines(beta));
        EXPECT_EQ(look.column("SELECT l.text FROM lines l JOIN stations s ON s.id = l.station_id "
                              "WHERE s.folder = 'Beta' AND l.text LIKE 'NOTA%'"),
                  QStringList{"NOTA\tC:\\dati\\"});
        const Ran queried = cli({"db", "query", "--db", target, "--station", "Beta"});
        EXPECT_EQ(queried.outBytes,
                  QByteArray("time,CH 0\r\n2026-12-06T01:00:00,10\r\n2026-12-06T02:00:00,11\r\n"
                             "2026-12-06T03:00:00,12\r\n2026-12-06T04:00:00,13\r\n"
                             "2026-12-06T05:00:00,15\r\n"))
            << qPrintable(queried.err);
        EXPECT_EQ(cli({"db", "check", "--db", target, root.path()}).exitCode, 0);
    }
}

// Two PCs, each with its own stations and one station both collect, importing into one server
// at the same time, again and again while their archives grow.
TEST_F(PostgresDataRoot, TwoPCsAtOnceLeaveNoDuplicateAndLoseNoLine)
{
    QTemporaryDir pcA;
    QTemporaryDir pcB;
    for (int s = 0; s < 3; ++s) {
        writeFile(pcA.filePath(QStringLiteral("A%1/A%1_archivio.txt").arg(s)), archiveOf(2000, 10 * s));
        writeFile(pcB.filePath(QStringLiteral("B%1/B%1_archivio.txt").arg(s)), archiveOf(2000, 10 * s + 5));
    }
    const QString target = url();
    for (int round = 0; round < 3; ++round) {
        // Both PCs hold the shared station's archive as its logger gave it, one round apart.
        writeFile(pcA.filePath("Comune/Comune_archivio.txt"), archiveOf(6000 + 1000 * round, 0));
        writeFile(pcB.filePath("Comune/Comune_archivio.txt"), archiveOf(6000 + 1000 * round + 500, 0));
        QProcess a;
        QProcess b;
        a.start(STAZIONE_CLI_PROGRAM, {"db", "import", pcA.path(), "--db", target});
        b.start(STAZIONE_CLI_PROGRAM, {"db", "import", pcB.path(), "--db", target});
        ASSERT_TRUE(a.waitForFinished(120000));
        ASSERT_TRUE(b.waitForFinished(120000));
        ASSERT_EQ(a.exitCode(), 0) << a.readAllStandardError().constData();
        ASSERT_EQ(b.exitCode(), 0) << b.readAllStandardError().constData();
    }
    Look look(target);
    EXPECT_EQ(look.number("SELECT COUNT(*) FROM stations"), 7);
    // The shared station holds every record of both archives, each once.
    EXPECT_EQ(look.lines("Comune"), fileLines(pcB.filePath("Comune/Comune_archivio.txt")));
    EXPECT_EQ(
        look.number("SELECT COUNT(*) FROM (SELECT station_id, text FROM lines GROUP BY station_id, text "
                    "HAVING COUNT(*) > 1) d"),
        0);
    EXPECT_EQ(look.number("SELECT COUNT(*) FROM lines"), 6 * 2000 + 8500);
    EXPECT_EQ(look.number("SELECT COUNT(*) FROM measurements"), 4 * (6 * 2000 + 8500));
    EXPECT_EQ(cli({"db", "check", "--db", target, pcB.path()}).exitCode, 0);
    // PC A's archive of the shared station is shorter: the database holds it whole.
    const Ran checkA = cli({"db", "check", "--db", target, pcA.path()});
    EXPECT_EQ(checkA.exitCode, 0) << checkA.outBytes.constData();
}

namespace {

// POZZO1's records `first` to `last` (from 1), one every 15 minutes from 1 December 2026.
QByteArray records(int first, int last)
{
    QByteArray out;
    for (int n = first; n <= last; ++n) {
        const QDateTime t = QDateTime(QDate(2026, 12, 1), QTime(0, 0)).addSecs(qint64(n - 1) * 900);
        out += t.toString("dd/MM/yyyy hh:mm:ss").toLatin1() + ';' + QByteArray::number(n) + ".5;" +
               QByteArray::number(-n) + ";;" + QByteArray::number(n * 10) + "\r\n";
    }
    return out;
}

// What collect --db does after a station's call: the archive stored, past what its marks say.
qint64 storeAsACollection(const QString& url, const QString& root, const QString& folder)
{
    auto opened = db::Database::open(url);
    EXPECT_TRUE(opened.ok()) << qPrintable(opened ? QString() : opened.error().message);
    if (!opened)
        return -1;
    db::Store store(**opened);
    auto id = store.station({folder, folder, {}});
    EXPECT_TRUE(id.ok());
    if (!id)
        return -1;
    auto added = store.storeArchive(*id, root + "/" + folder + "/" + folder + "_archivio.txt");
    EXPECT_TRUE(added.ok()) << qPrintable(added ? QString() : added.error().message);
    return added ? *added : -1;
}

// PC 1 collects POZZO1's 12 records into the shared database; the station moves to PC 2, whose
// logger memory has meanwhile dropped its 6 oldest records and gained 12 new ones: PC 2's first
// archive holds records 7 to 24. The database holds the 24 records once each, whether the archives
// come by collections or by imports, and db check is clean on both PCs.
void aStationMovesToAnotherPC(const QString& url, bool byImport)
{
    QTemporaryDir pc1;
    QTemporaryDir pc2;
    writeFile(pc1.filePath("POZZO1/POZZO1_archivio.txt"), records(1, 12));
    writeFile(pc2.filePath("POZZO1/POZZO1_archivio.txt"), records(7, 24));
    for (const auto& [pc, added] : {std::pair{pc1.path(), 12}, std::pair{pc2.path(), 12}}) {
        if (byImport) {
            const Ran imported = cli({"db", "import", pc, "--db", url});
            EXPECT_EQ(imported.exitCode, 0) << qPrintable(imported.err);
            EXPECT_TRUE(imported.outBytes.contains(QByteArray::number(added) + " lines added"))
                << imported.outBytes.constData();
        } else {
            EXPECT_EQ(storeAsACollection(url, pc, "POZZO1"), added);
        }
    }
    Look look(url);
    EXPECT_EQ(look.lines("POZZO1"), fileLines(pc1.filePath("POZZO1/POZZO1_archivio.txt")) +
                                        fileLines(pc2.filePath("POZZO1/POZZO1_archivio.txt")).mid(6));
    EXPECT_EQ(look.number("SELECT COUNT(*) FROM readings"), 24);
    EXPECT_EQ(look.number("SELECT COUNT(*) FROM measurements"), 3 * 24);
    QByteArray table = "time,CH 0,CH 1,CH 3\r\n";
    for (int n = 1; n <= 24; ++n)
        table += QDateTime(QDate(2026, 12, 1), QTime(0, 0))
                     .addSecs(qint64(n - 1) * 900)
                     .toString(Qt::ISODate)
                     .toLatin1() +
                 ',' + QByteArray::number(n) + ".5," + QByteArray::number(-n) + ',' +
                 QByteArray::number(n * 10) + "\r\n";
    const Ran queried = cli({"db", "query", "--db", url, "--station", "POZZO1"});
    EXPECT_EQ(queried.outBytes, table) << qPrintable(queried.err);
    for (const QString& pc : {pc1.path(), pc2.path()}) {
        const Ran checked = cli({"db", "check", "--db", url, pc});
        EXPECT_EQ(checked.exitCode, 0) << checked.outBytes.constData();
    }
    // Each PC's next store finds its archive stored and adds nothing; PC 1 again after the move
    // (its archive as it was) neither.
    EXPECT_EQ(storeAsACollection(url, pc2.path(), "POZZO1"), 0);
    EXPECT_EQ(storeAsACollection(url, pc1.path(), "POZZO1"), 0);
    // PC 2's archive grows by the next call's records: only those are new.
    writeFile(pc2.filePath("POZZO1/POZZO1_archivio.txt"), records(25, 30), true);
    EXPECT_EQ(storeAsACollection(url, pc2.path(), "POZZO1"), 6);
    EXPECT_EQ(look.number("SELECT COUNT(*) FROM readings"), 30);
}

} // namespace

TEST_F(DataRoot, AStationMovedToAnotherPCAfterAMemoryWrapKeepsEveryRecord)
{
    aStationMovesToAnotherPC(url(), false);
    aStationMovesToAnotherPC("sqlite:" + work.filePath("imported.sqlite"), true);
}

TEST_F(PostgresDataRoot, AStationMovedToAnotherPCAfterAMemoryWrapKeepsEveryRecordOnPostgreSQL)
{
    aStationMovesToAnotherPC(url(), false);
    aStationMovesToAnotherPC(stazione::testing::freshPostgresUrl(), true);
}

// What was taken out of the database by hand comes back with the next import: a line with its
// reading, or a reading alone. On PostgreSQL the newest reading gone makes its line look new to
// the bulk path, which finds it stored and sends the station's lines again, each checked.
TEST_F(PostgresDataRoot, AnImportPutsBackWhatWasTakenOutByHand)
{
    for (const QString& target : {url(), QStringLiteral("sqlite:") + work.filePath("hand.sqlite")}) {
        ASSERT_EQ(cli({"db", "import", root.path(), "--db", target}).exitCode, 0);
        const Ran alfaBefore = cli({"db", "query", "--db", target, "--station", "Alfa"});
        const Ran betaBefore = cli({"db", "query", "--db", target, "--station", "Beta"});
        ASSERT_TRUE(betaBefore.outBytes.contains("2026-12-06T02:00:00,11"))
            << betaBefore.outBytes.constData();
        {
            Look look(target);
            look.exec("DELETE FROM readings WHERE time = '2026-12-06T02:00:00'");
            look.exec("DELETE FROM readings WHERE time = '2026-12-05T14:30:00'");
            look.exec("DELETE FROM lines WHERE text = '05/12/2026 14:30:00;1.5;-2.25;300'");
        }
        const Ran checked = cli({"db", "check", "--db", target, root.path()});
        EXPECT_EQ(checked.exitCode, 1);
        EXPECT_TRUE(checked.outBytes.contains("Alfa: lines 1 to 1 of the archive are not in the database."))
            << checked.outBytes.constData();
        const Ran imported = cli({"db", "import", root.path(), "--db", target});
        EXPECT_EQ(imported.exitCode, 0) << qPrintable(imported.err);
        EXPECT_TRUE(imported.outBytes.contains("1 lines added")) << imported.outBytes.constData();
        EXPECT_EQ(cli({"db", "query", "--db", target, "--station", "Alfa"}).outBytes, alfaBefore.outBytes);
        EXPECT_EQ(cli({"db", "query", "--db", target, "--station", "Beta"}).outBytes, betaBefore.outBytes);
        EXPECT_EQ(cli({"db", "check", "--db", target, root.path()}).exitCode, 0);
    }
}

// db query prints every value as export prints it, whatever its digits (written without trailing
// zeros, which export keeps and the query does not): the same bytes from both databases for values
// with no decimal up to six, signs, zero and large numbers.
TEST_F(PostgresDataRoot, QueryPrintsEveryValueAsExportDoes)
{
    QByteArray archive;
    quint32 seed = 12345;
    auto next = [&seed] { return seed = seed * 1664525U + 1013904223U; };
    const char* fixed[] = {"0",   "0.001",     "-0.001",    "99999999999.999", "123456789012345",
                           "0.1", "1234.5678", "-7.000001", "0.000001",        "-123456.789012"};
    for (int i = 0; i < 400; ++i) {
        archive += QDateTime(QDate(2026, 11, 1), QTime(0, 0))
                       .addSecs(qint64(i) * 60)
                       .toString("dd/MM/yyyy hh:mm:ss")
                       .toLatin1();
        for (int c = 0; c < 6; ++c) {
            const quint32 r = next();
            QByteArray cell;
            if (c == 0)
                cell = fixed[i % int(std::size(fixed))];
            else if (r % 7 == 0)
                cell = "";
            else {
                // One to six decimals as the logger writes them, without trailing zeros (the
                // query prints the shortest digits; export the logger's own).
                QByteArray fraction =
                    QByteArray::number(next() % 1000000).rightJustified(6, '0').left(int(r % 6) + 1);
                while (fraction.endsWith('0'))
                    fraction.chop(1);
                const qint64 whole = qint64(r % 2000000) - 1000000;
                cell = (whole == 0 && !fraction.isEmpty() && r % 2 ? "-" : "") + QByteArray::number(whole) +
                       (r % 3 && !fraction.isEmpty() ? "." + fraction : "");
                if (cell == "-0")
                    cell = "0";
            }
            archive += ';' + cell;
        }
        archive += "\r\n";
    }
    writeFile(beta, archive);
    const QString sensor = work.filePath("beta_sens.txt");
    writeFile(sensor, archive);
    const Ran exported = cli({"export", sensor});
    ASSERT_EQ(exported.exitCode, 0) << qPrintable(exported.err);
    for (const QString& target : {url(), QStringLiteral("sqlite:") + work.filePath("values.sqlite")}) {
        ASSERT_EQ(cli({"db", "import", root.path(), "--db", target}).exitCode, 0);
        const Ran queried = cli({"db", "query", "--db", target, "--station", "Beta"});
        ASSERT_EQ(queried.exitCode, 0) << qPrintable(queried.err);
        // The export names every channel the file has; the query those with a value.
        const QList<QByteArray> got = queried.outBytes.split('\n').mid(1);
        const QList<QByteArray> want = exported.outBytes.split('\n').mid(1);
        ASSERT_EQ(got.size(), want.size()) << qPrintable(target);
        for (qsizetype i = 0; i < got.size(); ++i)
            ASSERT_EQ(got[i], want[i]) << qPrintable(target) << " line " << i + 2 << ": "
                                       << got[i].constData() << " / " << want[i].constData();
    }
}

// A mark says which beginning of an archive was stored whole: an archive that begins otherwise
// (another PC's, one rewritten) is looked up line by line, and a line stored before keeps its
// place; a store that cannot finish leaves no mark and no line.
TEST_F(PostgresDataRoot, AMarkNeverSkipsALineTheDatabaseLacks)
{
    for (const QString& target : {url(), QStringLiteral("sqlite:") + work.filePath("marks.sqlite")}) {
        QTemporaryDir pc;
        writeFile(pc.filePath("P/P_archivio.txt"), records(1, 10));
        EXPECT_EQ(storeAsACollection(target, pc.path(), "P"), 10);
        // The same number of lines, other records in the middle: the mark of 10 lines is not this
        // archive's.
        writeFile(pc.filePath("P/P_archivio.txt"), records(1, 4) + records(31, 32) + records(7, 10));
        EXPECT_EQ(storeAsACollection(target, pc.path(), "P"), 2);
        Look look(target);
        EXPECT_EQ(look.number("SELECT COUNT(*) FROM lines"), 12);
        EXPECT_EQ(look.number("SELECT COUNT(*) FROM archive_marks"), 2);
        // Lines the logger wrote with no value, and a message, are records too.
        writeFile(pc.filePath("P/P_archivio.txt"), "01/12/2026 09:00:00;;;;\r\nBATTERIA BASSA\r\n", true);
        EXPECT_EQ(storeAsACollection(target, pc.path(), "P"), 2);
        const Ran queried =
            cli({"db", "query", "--db", target, "--station", "P", "--from", "2026-12-01T09:00"});
        // A row of gaps only: its time, no channel to show.
        EXPECT_EQ(queried.outBytes, QByteArray("time\r\n2026-12-01T09:00:00\r\n")) << qPrintable(queried.err);
    }
}

namespace {

QString schema2(const QString& name)
{
    return QDir(QStringLiteral(STAZIONE_SOURCE_DIR)).filePath(QStringLiteral("tests/data/schema2/") + name);
}

// The statements of a dump, one a line end after a ";".
QStringList statementsOf(const QString& path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << qPrintable(path);
    QStringList out;
    QString statement;
    for (const QString& line : QString::fromUtf8(f.readAll()).split('\n')) {
        if (statement.isEmpty() && (line.isEmpty() || line.startsWith("--")))
            continue;
        statement += line + '\n';
        if (line.endsWith(';')) {
            out << statement.trimmed();
            statement.clear();
        }
    }
    return out;
}

// Loads a dump into the empty database of `url` through a bare connection: Database::open would
// make the current schema first.
void loadDump(const QString& url, const QString& dump)
{
    const auto parsed = db::parseDatabaseUrl(url);
    ASSERT_TRUE(parsed.ok());
    {
        QSqlDatabase bare = QSqlDatabase::addDatabase(parsed->postgres ? "QPSQL" : "QSQLITE", "dump");
        if (parsed->postgres) {
            bare.setHostName(parsed->host);
            bare.setUserName(parsed->user);
            bare.setDatabaseName(parsed->name);
        } else {
            bare.setDatabaseName(parsed->path);
        }
        ASSERT_TRUE(bare.open()) << qPrintable(bare.lastError().text());
        QSqlQuery q(bare);
        const QStringList statements = statementsOf(dump);
        ASSERT_GT(statements.size(), 100);
        for (const QString& statement : statements)
            ASSERT_TRUE(q.exec(statement))
                << qPrintable(statement) << " " << qPrintable(q.lastError().text());
        bare.close();
    }
    QSqlDatabase::removeDatabase("dump");
}

// A database of schema version 2 as the program before the readings made it, dumped from SQLite and
// from PostgreSQL after "db import" of tests/data/schema2/root, with its "db query" tables: it is
// migrated in place, from what it holds, with every value, and queries give the same bytes.
void migratesFromVersion2(const QString& url, const QString& dump)
{
    loadDump(url, dump);
    QStringList before;
    {
        const auto parsed = db::parseDatabaseUrl(url);
        QSqlDatabase bare = QSqlDatabase::addDatabase(parsed->postgres ? "QPSQL" : "QSQLITE", "before");
        bare.setHostName(parsed->host);
        bare.setUserName(parsed->user);
        bare.setDatabaseName(parsed->postgres ? parsed->name : parsed->path);
        ASSERT_TRUE(bare.open());
        QSqlQuery q(bare);
        ASSERT_TRUE(q.exec("SELECT station_id, time, channel, value FROM measurements ORDER BY station_id, "
                           "time, channel"));
        while (q.next())
            before << q.value(0).toString() + ' ' + q.value(1).toString().replace('T', ' ') + ' ' +
                          q.value(2).toString() + ' ' + QString::number(q.value(3).toDouble(), 'g', 17);
        bare.close();
    }
    QSqlDatabase::removeDatabase("before");
    ASSERT_EQ(before.size(), 218);

    // Reading refuses the older schema and leaves it as it is.
    const Ran refused = cli({"db", "query", "--db", url, "--station", "Alfa"});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.err.contains("schema version 2") && refused.err.contains("db migrate"))
        << qPrintable(refused.err);
    QTemporaryDir site;
    const Ran report = cli({"report", schema2("root"), "--out", site.filePath("sito"), "--db", url});
    EXPECT_EQ(report.exitCode, 1);
    EXPECT_TRUE(report.err.contains("db migrate")) << qPrintable(report.err);

    const Ran migrated = cli({"db", "migrate", "--db", url});
    EXPECT_EQ(migrated.exitCode, 0) << qPrintable(migrated.err);
    EXPECT_TRUE(migrated.out.contains(QStringLiteral("from schema version 2 to %1").arg(db::kSchemaVersion)))
        << qPrintable(migrated.out);
    Look look(url);
    EXPECT_EQ(look.column("SELECT version FROM schema_version"),
              QStringList{QString::number(db::kSchemaVersion)});
    QStringList after;
    for (const QString& row :
         look.column(url.startsWith("sqlite:") ? "SELECT station_id, replace(time, 'T', ' '), channel, "
                                                 "printf('%!.17g', value) FROM measurements ORDER BY 1, 2, 3"
                                               : "SELECT station_id, CAST(time AS TEXT), channel, value FROM "
                                                 "measurements ORDER BY 1, 2, 3"))
        after << row;
    // Both sides in one form: the value as the closest 17 digits.
    for (QString& row : after) {
        QStringList cells = row.split(' ');
        cells.last() = QString::number(cells.last().toDouble(), 'g', 17);
        row = cells.join(' ');
    }
    EXPECT_EQ(after, before);
    for (const QString station : {"Alfa", "Beta", "Gamma", "Fonte 100%2"}) {
        QFile expected(schema2(station + ".csv"));
        ASSERT_TRUE(expected.open(QIODevice::ReadOnly));
        const Ran queried = cli({"db", "query", "--db", url, "--station", station});
        EXPECT_EQ(queried.outBytes, expected.readAll()) << qPrintable(station) << qPrintable(queried.err);
    }
    const Ran checked = cli({"db", "check", "--db", url, schema2("root")});
    EXPECT_EQ(checked.exitCode, 0) << checked.outBytes.constData();
    const Ran again = cli({"db", "migrate", "--db", url});
    EXPECT_TRUE(again.out.contains("already")) << qPrintable(again.out);
    const Ran imported = cli({"db", "import", schema2("root"), "--db", url});
    EXPECT_TRUE(imported.outBytes.contains("4 stations, 0 lines added, 0 of 2 report lines added"))
        << imported.outBytes.constData() << qPrintable(imported.err);
}

} // namespace

TEST_F(DataRoot, ADatabaseOfSchemaVersion2IsMigratedInPlaceWithEveryValue)
{
    migratesFromVersion2(url(), schema2("sqlite.sql"));
}

TEST_F(PostgresDataRoot, ADatabaseOfSchemaVersion2IsMigratedInPlaceWithEveryValueOnPostgreSQL)
{
    migratesFromVersion2(url(), schema2("postgresql.sql"));
}

// A query and a check take no write lock: they answer while an import holds it, and read a copy of
// the database that nobody may write (as root, the program runs as nobody for that).
TEST_F(DataRoot, ReadersTakeNoWriteLockAndReadAReadOnlyCopy)
{
    ASSERT_EQ(import().exitCode, 0);
    {
        auto writer = db::Database::open(url());
        ASSERT_TRUE(writer.ok());
        QSqlQuery q((*writer)->sql());
        ASSERT_TRUE(q.exec("BEGIN IMMEDIATE"));
        ASSERT_TRUE(q.exec("INSERT INTO stations (name, number, folder) VALUES ('Nuova', '', 'Nuova')"));
        QElapsedTimer waited;
        waited.start();
        const Ran queried = cli({"db", "query", "--db", url(), "--station", "Beta"});
        EXPECT_EQ(queried.exitCode, 0) << qPrintable(queried.err);
        EXPECT_EQ(queried.outBytes,
                  QByteArray("time,CH 0\r\n2026-12-06T01:00:00,10\r\n2026-12-06T02:00:00,11\r\n"));
        // The writer's lock would have been waited for 30 s.
        EXPECT_LT(waited.elapsed(), 25000);
        EXPECT_EQ(check().exitCode, 0);
        ASSERT_TRUE(q.exec("ROLLBACK"));
    }
    const QString copyDir =
        QDir::temp().filePath("stazione-ro-" + QUuid::createUuid().toString(QUuid::Id128));
    ASSERT_TRUE(QDir().mkpath(copyDir));
    const QString copy = copyDir + "/rete.sqlite";
    ASSERT_TRUE(QFile::copy(work.filePath("net.sqlite"), copy));
    QFile::setPermissions(copy, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    QFile::setPermissions(copyDir, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup |
                                       QFile::ReadOther | QFile::ExeOther);
    const auto cleanUp = qScopeGuard([&] {
        QFile::setPermissions(copyDir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QDir(copyDir).removeRecursively();
    });
    QProcess p;
    const QStringList arguments{"db", "query", "--db", "sqlite:" + copy, "--station", "Beta"};
    if (geteuid() == 0)
        p.start("runuser", QStringList{"-u", "nobody", "--", STAZIONE_CLI_PROGRAM} + arguments);
    else
        p.start(STAZIONE_CLI_PROGRAM, arguments);
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().constData();
    EXPECT_EQ(p.readAllStandardOutput(),
              QByteArray("time,CH 0\r\n2026-12-06T01:00:00,10\r\n2026-12-06T02:00:00,11\r\n"));
    EXPECT_EQ(QDir(copyDir).entryList(QDir::Files), QStringList{"rete.sqlite"});
}

namespace {

// collect --db against stazione-sim playing two stations behind a modem on COM2.
class CollectIntoDatabase : public ::testing::Test {
protected:
    void SetUp() override
    {
        env = stazione::testing::programEnvironment(ports.path(), config.path(), locks.path());
        QDir().mkpath(config.path() + "/stazione");
        writeFile(config.path() + "/stazione/modem.ini", "Alfa\r\n111\r\n\r\nBeta\r\n222\r\n\r\n");
        sim.setProcessEnvironment(env);
        sim.start(STAZIONE_SIM_PROGRAM, {"--port", "2", "--ports-dir", ports.path(), "--modem", "--station",
                                         "111=610,ALFA", "--station", "222=510,BETA", "--record-every", "1"});
        ASSERT_TRUE(sim.waitForStarted(5000));
        ASSERT_TRUE(sim.waitForReadyRead(5000));
    }
    void TearDown() override
    {
        sim.terminate();
        sim.waitForFinished(5000);
    }

    Ran collect(const QStringList& extra)
    {
        return cli(QStringList{"collect", "--dir", data.path(), "--modem-port", "2", "--retry-wait", "0"} +
                       extra,
                   env);
    }
    QString archive(const QString& station) const
    {
        return data.filePath(station + "/" + station + "_archivio.txt");
    }
    int reportLines() const { return int(fileLines(data.filePath("raccolta.jsonl")).size()); }

    // Every archived line once in "lines", a report line each in "collections", check clean.
    void expectStored(const QString& url)
    {
        Look look(url);
        for (const QString& station : {QStringLiteral("Alfa"), QStringLiteral("Beta")}) {
            const QList<QByteArray> archived = fileLines(archive(station));
            EXPECT_GE(archived.size(), 100);
            EXPECT_EQ(look.lines(station), archived) << qPrintable(station);
        }
        EXPECT_EQ(look.number("SELECT COUNT(*) FROM collections"), reportLines());
        EXPECT_EQ(look.column("SELECT folder, directory_row FROM stations ORDER BY folder"),
                  (QStringList{"Alfa 1", "Beta 2"}));
        // Every line is a record of the logger: each of its values is there.
        qint64 values = 0;
        for (const QString& station : {QStringLiteral("Alfa"), QStringLiteral("Beta")}) {
            for (const QByteArray& line : fileLines(archive(station)))
                values += line.count(';');
        }
        EXPECT_GT(values, 0);
        EXPECT_EQ(look.number("SELECT COUNT(*) FROM measurements"), values);
        const Ran checked = cli({"db", "check", "--db", url, data.path()});
        EXPECT_EQ(checked.exitCode, 0) << checked.outBytes.constData() << qPrintable(checked.err);
    }

    QTemporaryDir ports;
    QTemporaryDir config;
    QTemporaryDir locks;
    QTemporaryDir data;
    QProcessEnvironment env;
    QProcess sim;
};

} // namespace

TEST_F(CollectIntoDatabase, EachRunStoresItsNewLinesAndImportAddsNothing)
{
    const Ran first = collect({"--db"});
    ASSERT_EQ(first.exitCode, 0) << qPrintable(first.err);
    const QString url = "sqlite:" + data.filePath("stazione.sqlite");
    ASSERT_TRUE(QFileInfo::exists(data.filePath("stazione.sqlite")));
    expectStored(url);

    QThread::msleep(1100);
    const Ran second = collect({"--db", url});
    ASSERT_EQ(second.exitCode, 0) << qPrintable(second.err);
    expectStored(url);
    EXPECT_EQ(reportLines(), 4);

    const Ran imported = cli({"db", "import", data.path(), "--db", url});
    ASSERT_EQ(imported.exitCode, 0) << qPrintable(imported.err);
    EXPECT_TRUE(imported.outBytes.contains("2 stations, 0 lines added, 0 of 4 report lines added"))
        << imported.outBytes.constData();
    expectStored(url);
}

// A database out of reach fails the run's database step, keeps archive and report, and the next
// run stores what that one could not.
TEST_F(CollectIntoDatabase, ADatabaseOutOfReachLosesNoLine)
{
    const QString url = "sqlite:" + data.filePath("net.sqlite");
    const Ran refused = collect({"--db", "sqlite:" + data.filePath("no/such/folder/net.sqlite")});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.err.contains("database step failed")) << qPrintable(refused.err);
    const QList<QByteArray> before = fileLines(archive("Alfa"));
    EXPECT_GE(before.size(), 100);
    EXPECT_EQ(reportLines(), 2);

    const QString socketless = "postgresql://stazione@/rete?host=" + data.filePath("no-server");
    const Ran unreachable = collect({"--db", socketless, "--stations", "1"});
    EXPECT_EQ(unreachable.exitCode, 1);
    EXPECT_TRUE(unreachable.err.contains("cannot be opened")) << qPrintable(unreachable.err);
    EXPECT_EQ(reportLines(), 3);

    QThread::msleep(1100);
    const Ran next = collect({"--db", url});
    ASSERT_EQ(next.exitCode, 0) << qPrintable(next.err);
    EXPECT_GT(fileLines(archive("Alfa")).size(), before.size());
    {
        Look look(url);
        EXPECT_EQ(look.lines("Alfa"), fileLines(archive("Alfa")));
        EXPECT_EQ(look.lines("Beta"), fileLines(archive("Beta")));
        // The report lines of the failed runs come with the next import.
        EXPECT_EQ(look.number("SELECT COUNT(*) FROM collections"), 2);
    }
    ASSERT_EQ(cli({"db", "import", data.path(), "--db", url}).exitCode, 0);
    expectStored(url);
}

TEST_F(CollectIntoDatabase, IntoPostgreSQL)
{
    const QString url = stazione::testing::freshPostgresUrl();
    const Ran first = collect({"--db", url});
    ASSERT_EQ(first.exitCode, 0) << qPrintable(first.err);
    QThread::msleep(1100);
    ASSERT_EQ(collect({"--db", url, "--stations", "2"}).exitCode, 0);
    ASSERT_EQ(cli({"db", "import", data.path(), "--db", url}).exitCode, 0);
    expectStored(url);
}

namespace {

// The backend of another session of the database of `url` waiting for a lock, once it is there.
std::optional<qint64> waitingBackend(db::Database& look, const QDeadlineTimer& deadline)
{
    QSqlQuery q(look.sql());
    while (!deadline.hasExpired()) {
        if (q.exec("SELECT pid FROM pg_stat_activity WHERE datname = current_database() AND "
                   "pid <> pg_backend_pid() AND wait_event_type = 'Lock'") &&
            q.next())
            return q.value(0).toLongLong();
        QThread::msleep(20);
    }
    return std::nullopt;
}

// A backend stopped by a test goes on and ends, so that the shared server keeps no frozen session.
void release(qint64 pid)
{
    ::kill(pid_t(pid), SIGCONT);
    ::kill(pid_t(pid), SIGTERM);
}

} // namespace

// A server that no longer answers (its backend stopped, or waiting on a lock for ever) fails the
// call at the limit, on its Unix socket; the connection is dead afterwards, not hung.
TEST(PostgresLimit, ACallTheServerDoesNotAnswerFailsAtItsLimit)
{
    const QString url = stazione::testing::freshPostgresUrl();
    auto opened = db::Database::open(url);
    ASSERT_TRUE(opened.ok()) << qPrintable(opened ? QString() : opened.error().message);
    db::Database& database = **opened;
    QSqlQuery q(database.sql());
    ASSERT_TRUE(q.exec("SELECT pg_backend_pid()") && q.next());
    const qint64 pid = q.value(0).toLongLong();
    ASSERT_EQ(::kill(pid_t(pid), SIGSTOP), 0);
    QElapsedTimer timer;
    timer.start();
    {
        const db::CallLimit bound(database, std::chrono::milliseconds(300));
        EXPECT_FALSE(QSqlQuery(database.sql()).exec("SELECT 1"));
        EXPECT_TRUE(bound.cut());
    }
    EXPECT_GE(timer.elapsed(), 250);
    EXPECT_LT(timer.elapsed(), 5000);
    release(pid);

    // A limit that is not reached cuts nothing.
    auto again = db::Database::open(url);
    ASSERT_TRUE(again.ok());
    const db::CallLimit bound(**again, std::chrono::seconds(30));
    EXPECT_TRUE(QSqlQuery((*again)->sql()).exec("SELECT 1"));
    EXPECT_FALSE(bound.cut());
}

// The night: the server stops answering in the middle of collect --db. SIGTERM ends the
// run within seconds; the store is told as failed, the archive and the report are kept.
TEST_F(CollectIntoDatabase, SigtermEndsAStoreTheServerNoLongerAnswers)
{
    const QString url = stazione::testing::freshPostgresUrl();
    auto opened = db::Database::open(url);
    ASSERT_TRUE(opened.ok());
    auto look = db::Database::open(url);
    ASSERT_TRUE(look.ok());
    // Another PC's import holds the stations: the collection's store waits for its lock on the
    // server...
    QSqlQuery holder((*opened)->sql());
    ASSERT_TRUE(holder.exec("BEGIN"));
    ASSERT_TRUE(holder.exec("LOCK TABLE stations IN EXCLUSIVE MODE"));

    QProcess run;
    run.setProcessEnvironment(env);
    run.start(STAZIONE_CLI_PROGRAM, {"collect", "--dir", data.path(), "--modem-port", "2", "--stations", "1",
                                     "--retry-wait", "0", "--db", url});
    ASSERT_TRUE(run.waitForStarted(5000));
    const auto pid = waitingBackend(**look, QDeadlineTimer(120000));
    ASSERT_TRUE(pid.has_value()) << qPrintable(QString::fromLocal8Bit(run.readAllStandardError()));
    // ...and then its backend stops: nothing answers any more.
    ASSERT_EQ(::kill(pid_t(*pid), SIGSTOP), 0);
    QElapsedTimer timer;
    timer.start();
    run.terminate();
    const bool ended = run.waitForFinished(30000);
    const qint64 took = timer.elapsed();
    release(*pid);
    if (!ended) {
        run.kill();
        run.waitForFinished(5000);
    }
    ASSERT_TRUE(ended);
    EXPECT_LT(took, 10000);
    const QString err = QString::fromLocal8Bit(run.readAllStandardError());
    EXPECT_EQ(run.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(run.exitCode(), 143) << qPrintable(err);
    EXPECT_TRUE(err.contains("database step failed")) << qPrintable(err);
    EXPECT_TRUE(err.contains("did not answer")) << qPrintable(err);
    EXPECT_GE(fileLines(archive("Alfa")).size(), 100);
    EXPECT_EQ(reportLines(), 1);
}
