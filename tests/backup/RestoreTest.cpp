#include "backup/Restore.h"
#include "BackupFixture.h"
#include "backup/Backups.h"
#include "backup/InstanceLock.h"
#include "backup/SafeFiles.h"
#include "cli/CommandLine.h"
#include "common/TestSupport.h"
#include "credentials/PasswordHash.h"
#include "data/AttendanceDatabase.h"
#include "data/SchemaUpgrades.h"
#include "data/SettingsStore.h"
#include "data/SqliteBackup.h"
#include "platform/SystemClock.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <SQLiteCpp/Database.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Run = TestSupport::CommandLineRun;
using TestSupport::runCommandLine;

// Every person and record, in a form two databases can be compared by.
QStringList contentsOf(const QString& path) {
    AttendanceDatabase db;
    db.open(path);
    QStringList rows;
    for (RecordSet rs = db.personsByName(); !rs.eof(); rs.moveNext())
        rows << rs.text(QStringLiteral("EmployeeNo")) + '|' + rs.text(QStringLiteral("Name"));
    for (RecordSet rs = db.allLogins(); !rs.eof(); rs.moveNext())
        rows << rs.text(QStringLiteral("EmployeeNo")) + '|' + rs.text(QStringLiteral("LogDate")) + '|' +
                    rs.text(QStringLiteral("TimeIn")) + '|' + rs.text(QStringLiteral("TimeOut"));
    return rows;
}

void fill(const QString& path, const QString& who, int records) {
    AttendanceDatabase db;
    db.open(path);
    db.insertPerson(
        {who, QStringLiteral("pw"), QStringLiteral("Person ") + who, QString(), QString(), false});
    for (int i = 0; i < records; ++i)
        db.punchIn(who, QDate(2026, 12, 1).addDays(i),
                   QStringLiteral("08:%1 AM").arg(i % 60, 2, 10, QLatin1Char('0')));
}

int modeOf(const QString& path) {
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? static_cast<int>(info.st_mode & 07777)
                                                                   : -1;
}

} // namespace

class RestoreTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TestSupport::CommonFolder> m_common;
    QTemporaryDir m_files;

    QString live() const { return m_common->database(); }
    QString file(const char* name) const { return m_files.filePath(QString::fromLatin1(name)); }

private slots:
    void init() {
        m_common = std::make_unique<TestSupport::CommonFolder>();
        TestSupport::copyTemplateTo(live());
        QFile::setPermissions(m_common->dataFolder(), QFileDevice::Permissions(0x7777)); // rwx for all
        fill(live(), QStringLiteral("7"), 5);
        SystemClock::setFixed(QDateTime(QDate(2026, 12, 9), QTime(16, 30, 5)));
    }

    void cleanup() {
        SystemClock::clearFixed();
        m_common.reset();
    }

    // Done means: what a backup held comes back, and what was live before stays in the backups.
    void roundTrip() {
        const Run backup = runCommandLine({QStringLiteral("backup"), file("round.mdb")});
        QCOMPARE(backup.code, 0);
        QCOMPARE(backup.out,
                 QStringLiteral("Wrote the backup %1\n  persons: 1\n  records: 5\n").arg(file("round.mdb")));
        const QStringList atBackup = contentsOf(live());
        fill(live(), QStringLiteral("8"), 3);
        const QByteArray afterwards = hashOf(live());

        const Run restore = runCommandLine({QStringLiteral("restore"), file("round.mdb")});
        QCOMPARE(restore.code, 0);
        const QString kept =
            Backups::folderOf(live()) + QStringLiteral("/dbData-before-restore-2026-12-09-163005.mdb");
        QVERIFY2(restore.out.contains(QStringLiteral("with 1 persons and 5 records")),
                 qPrintable(restore.out));
        QVERIFY2(restore.out.contains(QStringLiteral("Kept the previous database as %1.\n").arg(kept)),
                 qPrintable(restore.out));
        QCOMPARE(contentsOf(live()), atBackup);
        QCOMPARE(hashOf(kept), afterwards);
        // Shared like the folder, for every user who punches.
        QCOMPARE(modeOf(live()), 0666);
    }

    // A copy that crashed in the middle of a transaction left the live file half-written and its
    // journal beside it: the journal goes with the kept file (where it still rolls back), and never
    // meets the restored one.
    void aCrashedTransactionStaysWithTheKeptFile() {
        QCOMPARE(runCommandLine({QStringLiteral("backup"), file("before-crash.mdb")}).code, 0);
        const QStringList beforeCrash = contentsOf(live());
        const QByteArray intact = hashOf(live());
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            SQLite::Database db(live().toStdString(), SQLite::OPEN_READWRITE);
            db.exec("PRAGMA cache_size = 2; BEGIN; UPDATE tblLogins SET TimeOut = 'torn'; "
                    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
                    "INSERT INTO tblLogins (EmployeeNo, LogDate, TimeIn) SELECT 'x' || i, '2026-12-09', "
                    "hex(randomblob(40)) FROM n");
            ::_exit(0);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        QVERIFY(QFileInfo::exists(live() + QStringLiteral("-journal")));
        QVERIFY(hashOf(live()) != intact); // the cache spilled into the file itself

        const Run run = runCommandLine({QStringLiteral("restore"), file("before-crash.mdb")});
        QCOMPARE(run.code, 0);
        const QString kept =
            Backups::folderOf(live()) + QStringLiteral("/dbData-before-restore-2026-12-09-163005.mdb");
        QVERIFY(!QFileInfo::exists(live() + QStringLiteral("-journal")));
        QVERIFY(QFileInfo::exists(kept + QStringLiteral("-journal")));
        QCOMPARE(contentsOf(live()), beforeCrash);
        QCOMPARE(contentsOf(kept), beforeCrash);
        QCOMPARE(SqliteBackup::inspect(kept).records, 5LL);
    }

    void versions_data() {
        QTest::addColumn<int>("version");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("says");
        const int latest = SchemaUpgrades::latestVersion();
        QTest::newRow("the first program's file")
            << 0 << 0 << QStringLiteral("Upgraded the copy to schema version %1.").arg(latest);
        QTest::newRow("this program's") << latest << 0 << QStringLiteral("Restored it as");
        QTest::newRow("a newer program's")
            << latest + 1 << 1 << QStringLiteral("made by a newer Tallyclock Suite");
    }

    void versions() {
        QFETCH(int, version);
        QFETCH(int, code);
        QFETCH(QString, says);
        const QString candidate = file("versioned.mdb");
        QFile::remove(candidate);
        if (version == 0) {
            TestSupport::makeFirstProgramFile(candidate);
        } else {
            QVERIFY(QFile::copy(live(), candidate));
            SQLite::Database(candidate.toStdString(), SQLite::OPEN_READWRITE)
                .exec("PRAGMA user_version = " + std::to_string(version));
        }
        const QByteArray given = hashOf(candidate);
        const QByteArray before = hashOf(live());
        const Run run = runCommandLine({QStringLiteral("restore"), candidate});
        QCOMPARE(run.code, code);
        QVERIFY2((run.out + run.err).contains(says), qPrintable(run.out + run.err));
        QCOMPARE(hashOf(candidate), given); // upgraded on the way, never in place
        if (code == 0) {
            QCOMPARE(SqliteBackup::inspect(live()).schemaVersion, SchemaUpgrades::latestVersion());
        } else {
            QCOMPARE(hashOf(live()), before);
            QVERIFY(!QDir(Backups::folderOf(live())).exists());
        }
    }

    void refusals_data() {
        QTest::addColumn<QByteArray>("content"); // "" for the template changed by `sql`
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("reason");
        QByteArray noise(8192, '\0');
        QRandomGenerator random(7);
        for (char& byte : noise)
            byte = static_cast<char>(random.bounded(256));
        QTest::newRow("garbage") << noise << QString() << QStringLiteral("is not an attendance database");
        QTest::newRow("no tables") << QByteArray()
                                   << QStringLiteral("DROP VIEW qryLogins; DROP TABLE tblLogins")
                                   << QStringLiteral("lacks the tables");
        QTest::newRow("damaged") << QByteArray()
                                 << QStringLiteral(
                                        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                                        "WHERE i < 400) INSERT INTO tblLogins (EmployeeNo, LogDate, "
                                        "TimeIn) SELECT i, '2026-12-01', '08:00 AM' FROM n")
                                 << QStringLiteral("is damaged");
    }

    void refusals() {
        QFETCH(QByteArray, content);
        QFETCH(QString, sql);
        QFETCH(QString, reason);
        const QString candidate = file("candidate.mdb");
        QFile::remove(candidate);
        if (content.isEmpty()) {
            TestSupport::copyTemplateTo(candidate);
            SQLite::Database(candidate.toStdString(), SQLite::OPEN_READWRITE).exec(sql.toStdString());
            if (reason.contains(QStringLiteral("damaged")))
                QVERIFY(damageLastPage(candidate));
        } else {
            QFile out(candidate);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(content);
        }
        const QByteArray before = hashOf(live());
        const QByteArray given = hashOf(candidate);
        const Run run = runCommandLine({QStringLiteral("restore"), candidate});
        QCOMPARE(run.code, 1);
        QVERIFY2(run.err.contains(reason), qPrintable(run.err));
        QCOMPARE(hashOf(live()), before);
        QCOMPARE(hashOf(candidate), given);
        // Nothing kept, nothing left half-written.
        QCOMPARE(QDir(Backups::folderOf(live())).entryList(QDir::Files), QStringList());
        QCOMPARE(QDir(m_common->dataFolder()).entryList({QStringLiteral("*partial*")}, QDir::Files),
                 QStringList());
    }

    void refusedWhileTheProgramRuns() {
        const Run backup = runCommandLine({QStringLiteral("backup")});
        QCOMPARE(backup.code, 0);
        const QString copy = backup.out.section(QLatin1Char('\n'), 0, 0).section(QLatin1Char(' '), 3);
        QVERIFY2(QFileInfo(copy).isFile(), qPrintable(copy));
        const QByteArray before = hashOf(live());
        {
            const auto running = InstanceLock::acquire(live(), InstanceLock::Mode::Shared, 0);
            QVERIFY(running);
            const Run run = runCommandLine({QStringLiteral("restore"), copy});
            QCOMPARE(run.code, 1);
            QVERIFY2(run.err.contains(QStringLiteral("Tallyclock Suite is running on this computer")),
                     qPrintable(run.err));
            QCOMPARE(hashOf(live()), before);
        }
        QCOMPARE(runCommandLine({QStringLiteral("restore"), copy}).code, 0);
    }

    // While a restore holds the file, no command reads or copies it: each waits a few seconds, then
    // says why it did nothing.
    void commandsWaitForARestore_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("hours") << QStringList{QStringLiteral("hours")};
        QTest::newRow("records") << QStringList{QStringLiteral("records")};
        QTest::newRow("backup") << QStringList{QStringLiteral("backup")};
    }

    void commandsWaitForARestore() {
        QFETCH(QStringList, arguments);
        const auto restoring = InstanceLock::acquire(live(), InstanceLock::Mode::Exclusive, 0);
        QVERIFY(restoring);
        const Run run = runCommandLine(arguments);
        QCOMPARE(run.code, 1);
        QVERIFY2(run.err.contains(QStringLiteral("is being restored; nothing was done")),
                 qPrintable(run.err));
        QVERIFY(run.out.isEmpty());
        QVERIFY(!QDir(Backups::folderOf(live())).exists());
    }

    void backupOnAServerPrintsTheCommand_data() {
        QTest::addColumn<bool>("fromEnvironment");
        QTest::newRow("environment") << true;
        QTest::newRow("setting") << false;
    }

    void backupOnAServerPrintsTheCommand() {
        QFETCH(bool, fromEnvironment);
        const QString url = QStringLiteral("postgresql://clerk:secret@db.example:5433/tally");
        if (fromEnvironment)
            qputenv("TALLYCLOCK_DATABASE_URL", url.toUtf8());
        else
            SettingsStore::SaveSetting(SettingsStore::kApplication, SettingsStore::kSection,
                                       QStringLiteral("DatabaseUrl"), url);
        const Run run = runCommandLine({QStringLiteral("backup")});
        qunsetenv("TALLYCLOCK_DATABASE_URL");
        SettingsStore::SaveSetting(SettingsStore::kApplication, SettingsStore::kSection,
                                   QStringLiteral("DatabaseUrl"), QString());
        QCOMPARE(run.code, 1);
        QVERIFY2(run.out.contains(
                     QStringLiteral("pg_dump --format=custom --file='tallyclock-2026-12-09.dump' "
                                    "--dbname='host=db.example port=5433 dbname=tally user=clerk'\n")),
                 qPrintable(run.out));
        QVERIFY(!run.out.contains(QStringLiteral("secret")));
        QVERIFY(!QDir(Backups::folderOf(live())).exists());
    }

    // The upgrade that hashes the live file's passwords hashes those in its backups too; such a copy
    // keeps its version and is restored with the same passwords working.
    void backupsOfPlainPasswordsAreHashedAndStayRestorable() {
        m_common.reset();
        m_common = std::make_unique<TestSupport::CommonFolder>();
        QVERIFY(QDir().mkpath(m_common->dataFolder()));
        TestSupport::makeFirstProgramFile(live());
        SQLite::Database(live().toStdString(), SQLite::OPEN_READWRITE)
            .exec("INSERT INTO tblEmployees (EmployeeNo, Password, Name, IsAdmin) VALUES ('7', 'Secret', "
                  "'Ann', 1)");
        SafeFiles::ensureFolder(Backups::folderOf(live()));
        const QString copy = Backups::folderOf(live()) + QStringLiteral("/dbData-2026-12-01.mdb");
        QVERIFY(QFile::copy(live(), copy));
        const auto storedIn = [](const QString& path) {
            SQLite::Database db(path.toStdString(), SQLite::OPEN_READONLY);
            return QString::fromStdString(
                db.execAndGet("SELECT Password FROM tblEmployees WHERE EmployeeNo = '7'").getString());
        };
        QCOMPARE(storedIn(copy), QStringLiteral("Secret"));

        AttendanceDatabase db;
        db.open(live());
        db.close();
        const QString inCopy = storedIn(copy);
        QVERIFY2(PasswordHash::isHash(inCopy), qPrintable(inCopy));
        QVERIFY(PasswordHash::verify(inCopy, QStringLiteral("secret")));
        QCOMPARE(SqliteBackup::inspect(copy).schemaVersion, 0);

        Restore::restore(copy, live(), SystemClock::now());
        QVERIFY(PasswordHash::verify(storedIn(live()), QStringLiteral("Secret")));
    }

    void backupNeverReplacesAFile() {
        const Run run = runCommandLine({QStringLiteral("backup"), live()});
        QCOMPARE(run.code, 2);
        QVERIFY2(run.err.contains(QStringLiteral("exists already")), qPrintable(run.err));
        QCOMPARE(contentsOf(live()).size(), 6);
    }
};

TALLYCLOCK_TEST(RestoreTest)
#include "RestoreTest.moc"
