#include "TestDatabase.h"
#include "common/TestSupport.h"
#include "data/AttendanceDatabase.h"
#include "data/PostgresEngine.h"
#include "data/SchemaUpgrades.h"
#include "data/SettingsStore.h"

#include <QDir>
#include <QElapsedTimer>
#include <QSettings>
#include <QTest>
#include <arpa/inet.h>
#include <chrono>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

const QDate kDay(2026, 12, 9);

// A server that takes the connection and never answers: a machine that hangs.
class SilentServer {
public:
    SilentServer() : m_socket(::socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ::bind(m_socket, reinterpret_cast<sockaddr*>(&address), length);
        ::listen(m_socket, 8);
        ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
    }
    ~SilentServer() { ::close(m_socket); }
    int port() const { return m_port; }

private:
    int m_socket;
    int m_port = 0;
};

const char* const kEndSessions = "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = "
                                 "current_database() AND application_name = 'tallyclock-suite'";

} // namespace

// What only a server does: schema creation, a server that hangs or goes away, and the choice of the
// server by the settings or the environment.
class ServerTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_data;

private slots:
    void init() {
        if (qEnvironmentVariableIsEmpty("TALLYCLOCK_TEST_DATABASE_URL"))
            QSKIP("no test server (TALLYCLOCK_TEST_DATABASE_URL)");
        m_data = std::make_unique<TestDatabase>(QStringLiteral("postgresql"));
    }
    void cleanup() { m_data.reset(); }

    void schemaCreatedOnceWithItsVersion() {
        for (int terminal = 0; terminal < 2; ++terminal) {
            AttendanceDatabase db;
            m_data->open(db);
            QVERIFY(db.personsByName().eof());
        }
        QCOMPARE(m_data->rows("tblSchemaVersion"),
                 QStringList{QString::number(SchemaUpgrades::latestVersion()) + QLatin1Char('|')});

        // A database that a newer program upgraded is refused and left as it is.
        const int newer = SchemaUpgrades::latestVersion() + 1;
        m_data->exec("", "UPDATE \"tblSchemaVersion\" SET \"Version\" = " + std::to_string(newer));
        AttendanceDatabase db;
        QCOMPARE(failureOf([&] { m_data->open(db); }),
                 SchemaUpgrades::newerThanProgram(PostgresEngine::shownAddress(m_data->url()), newer));
        QCOMPARE(m_data->rows("tblSchemaVersion"), QStringList{QString::number(newer) + QLatin1Char('|')});
    }

    void foreignTablesRefused_data() {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("reason");
        QTest::newRow("no schema version") << "DROP TABLE \"tblSchemaVersion\""
                                           << "it has no schema version.";
        QTest::newRow("records as a view") << "DROP VIEW \"qryLogins\"; DROP TABLE \"tblLogins\"; CREATE "
                                              "VIEW \"tblLogins\" AS SELECT 'a'::text AS "
                                              "\"EmployeeNo\", current_date AS \"LogDate\", 'b'::text AS "
                                              "\"TimeIn\", 'c'::text AS \"TimeOut\""
                                           << "tblLogins is not a table.";
    }
    void foreignTablesRefused() {
        QFETCH(QString, sql);
        QFETCH(QString, reason);
        {
            AttendanceDatabase db;
            m_data->open(db);
        }
        m_data->exec("", sql.toStdString());
        AttendanceDatabase db;
        const QString description = failureOf([&] { m_data->open(db); });
        QVERIFY2(description.endsWith(QStringLiteral("is not an attendance database: ") + reason),
                 qPrintable(description));
        QVERIFY(!db.isOpen());
    }

    void hangingServerGivesUpWithinSeconds() {
        SilentServer silent;
        const QString url = QStringLiteral("postgresql://clerk:secret@127.0.0.1:%1/tally").arg(silent.port());
        AttendanceDatabase db;
        QElapsedTimer clock;
        clock.start();
        const QString description = failureOf([&] { db.openServer(url); });
        QVERIFY2(clock.elapsed() > 1000 && clock.elapsed() < 10000,
                 qPrintable(QString::number(clock.elapsed())));
        QVERIFY2(description.startsWith(
                     QStringLiteral("The attendance database server postgresql://clerk@127.0.0.1:"
                                    "%1/tally cannot be reached: ")
                         .arg(silent.port())),
                 qPrintable(description));
        QVERIFY(!description.contains(QStringLiteral("secret")));
        // The next statement tries again and says why it cannot.
        QVERIFY(failureOf([&] { db.personsByName(); })
                    .startsWith(QStringLiteral(
                        "The attendance database is not open. The attendance database server")));
    }

    void lostConnectionFailsTheStatementAndTheNextReconnects() {
        AttendanceDatabase db;
        m_data->open(db);
        db.insertPerson({QStringLiteral("7"), QStringLiteral("pw"), QStringLiteral("Ann"), {}, {}, false});
        m_data->exec("", kEndSessions);
        QVERIFY(failureOf([&] { db.personsByName(); }).contains(QStringLiteral("cannot be reached")));
        QCOMPARE(db.personsByName().rowCount(), 1);

        // Gone in the middle of a punch that waits for another terminal: nothing of it is written.
        const std::unique_ptr<TestDatabase::Raw> other = m_data->connect();
        other->exec("", "BEGIN; SELECT 1 FROM \"tblEmployees\" WHERE \"EmployeeNo\" = '7' FOR UPDATE");
        QString punchFailure;
        std::thread punch([&] {
            punchFailure = failureOf(
                [&] { db.punch(PunchKind::In, QStringLiteral("7"), kDay, QStringLiteral("09:00 AM")); });
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        m_data->exec("", kEndSessions);
        punch.join();
        other->exec("", "COMMIT");
        QVERIFY2(punchFailure.startsWith(
                     QStringLiteral("The attendance database could not be changed: the server")),
                 qPrintable(punchFailure));
        QCOMPARE(m_data->count("tblLogins"), 0);
        QCOMPARE(int(db.punch(PunchKind::In, QStringLiteral("7"), kDay, QStringLiteral("09:01 AM"))),
                 int(PunchOutcome::Written));
        QCOMPARE(m_data->count("tblLogins"), 1);
    }

    void lockWaitIsBounded() {
        AttendanceDatabase db;
        m_data->open(db);
        db.insertPerson({QStringLiteral("7"), QStringLiteral("pw"), QStringLiteral("Ann"), {}, {}, false});
        db.setBusyTimeout(200);
        const std::unique_ptr<TestDatabase::Raw> other = m_data->connect();
        other->exec("", "BEGIN; SELECT 1 FROM \"tblEmployees\" WHERE \"EmployeeNo\" = '7' FOR UPDATE");
        QVERIFY(failureOf([&] {
                    db.punch(PunchKind::In, QStringLiteral("7"), kDay, QStringLiteral("09:00 AM"));
                }).startsWith(QStringLiteral("The attendance database could not be changed: ")));
        other->exec("", "ROLLBACK");
        QCOMPARE(int(db.punch(PunchKind::In, QStringLiteral("7"), kDay, QStringLiteral("09:00 AM"))),
                 int(PunchOutcome::Written));
    }

    void serverChosenBySettingOrEnvironment_data() {
        QTest::addColumn<QString>("environment");
        QTest::addColumn<QString>("userSetting");
        QTest::addColumn<QString>("systemSetting");
        QTest::addColumn<bool>("server");
        const QString server = QStringLiteral("<server>");
        const QString wrong = QStringLiteral("postgresql:///nowhere?host=/nonexistent");
        QTest::newRow("neither: the file") << QString() << QString() << QString() << false;
        QTest::newRow("user setting") << QString() << server << QString() << true;
        QTest::newRow("computer-wide setting") << QString() << QString() << server << true;
        QTest::newRow("user setting before computer-wide") << QString() << server << wrong << true;
        QTest::newRow("environment before setting") << server << wrong << QString() << true;
    }
    void serverChosenBySettingOrEnvironment() {
        QFETCH(QString, environment);
        QFETCH(QString, userSetting);
        QFETCH(QString, systemSetting);
        QFETCH(bool, server);
        const auto resolve = [&](const QString& value) {
            return value == u"<server>" ? m_data->url() : value;
        };
        QTemporaryDir system;
        QSettings::setPath(QSettings::IniFormat, QSettings::SystemScope, system.path());
        if (!systemSetting.isEmpty()) {
            QSettings computer(QSettings::IniFormat, QSettings::SystemScope, SettingsStore::kApplication,
                               SettingsStore::kApplication);
            computer.setValue(SettingsStore::kSection + QStringLiteral("/DatabaseUrl"),
                              resolve(systemSetting));
        }
        SettingsStore::SaveSetting(SettingsStore::kApplication, SettingsStore::kSection,
                                   QStringLiteral("DatabaseUrl"), resolve(userSetting));
        if (userSetting.isEmpty()) {
            QSettings user(QSettings::IniFormat, QSettings::UserScope, SettingsStore::kApplication,
                           SettingsStore::kApplication);
            user.remove(SettingsStore::kSection + QStringLiteral("/DatabaseUrl"));
        }
        SettingsStore::reload();
        qputenv("TALLYCLOCK_DATABASE_URL", resolve(environment).toUtf8());

        QTemporaryDir folder;
        const QString file = folder.filePath(QStringLiteral("dbData.mdb"));
        TestSupport::copyTemplateTo(file);
        AttendanceDatabase db;
        db.openConfigured(file);
        qunsetenv("TALLYCLOCK_DATABASE_URL");
        QSettings::setPath(QSettings::IniFormat, QSettings::SystemScope,
                           QDir::rootPath() + QStringLiteral("etc/xdg"));
        SettingsStore::reload();
        QCOMPARE(db.path(), server ? PostgresEngine::shownAddress(m_data->url()) : file);
        db.insertPerson({QStringLiteral("7"), QStringLiteral("pw"), QStringLiteral("Ann"), {}, {}, false});
        AttendanceDatabase onFile;
        onFile.open(file);
        QCOMPARE(onFile.personsByName().rowCount(), server ? 0 : 1);
    }
};

TALLYCLOCK_TEST(ServerTest)
#include "ServerTest.moc"
