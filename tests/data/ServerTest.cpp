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
#include <QUrl>
#include <QUrlQuery>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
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

// A forwarder on the loopback network between the program and the test server's socket, which can
// stop forwarding on the connections it has: a network cut somewhere further on, where the near end
// still answers. Connections made afterwards are forwarded again, as over a mended network.
class StallingProxy {
public:
    explicit StallingProxy(const QString& serverSocket)
        : m_server(QFile::encodeName(serverSocket)), m_listener(::socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), length);
        ::listen(m_listener, 8);
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { forward(); });
    }
    ~StallingProxy() {
        m_ending = true;
        m_thread.join();
        for (const Pair& pair : m_pairs) {
            ::close(pair.near);
            ::close(pair.far);
        }
        ::close(m_listener);
    }
    int port() const { return m_port; }
    // Stops forwarding on every connection made so far; they stay open.
    void stall() {
        m_stallAsked = true;
        while (m_stallAsked)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }

private:
    struct Pair {
        int near;
        int far;
        bool stalled;
        std::chrono::steady_clock::time_point since;
    };

    void forward() {
        while (!m_ending) {
            std::vector<pollfd> waits{{m_listener, POLLIN, 0}};
            std::vector<size_t> owners{0};
            const auto now = std::chrono::steady_clock::now();
            for (size_t p = 0; p < m_pairs.size(); ++p) {
                Pair& pair = m_pairs[p];
                if (!pair.stalled) {
                    waits.push_back({pair.near, POLLIN, 0});
                    waits.push_back({pair.far, POLLIN, 0});
                    owners.insert(owners.end(), {p, p});
                } else if (now - pair.since > std::chrono::seconds(40)) {
                    // Whoever still waits is told at last, so that a program without a bound fails
                    // the test rather than hanging it.
                    ::shutdown(pair.near, SHUT_RDWR);
                }
            }
            const int ready = ::poll(waits.data(), waits.size(), 20);
            if (m_stallAsked) {
                for (Pair& pair : m_pairs)
                    pair = {pair.near, pair.far, true, now};
                m_stallAsked = false;
                continue;
            }
            if (ready <= 0)
                continue;
            if (waits[0].revents & POLLIN)
                accept();
            for (size_t i = 1; i < waits.size(); ++i) {
                if (!(waits[i].revents & (POLLIN | POLLHUP)))
                    continue;
                const Pair& pair = m_pairs[owners[i]];
                const int from = waits[i].fd;
                const int to = from == pair.near ? pair.far : pair.near;
                char buffer[16384];
                const ssize_t got = ::read(from, buffer, sizeof buffer);
                if (got > 0 && ::write(to, buffer, static_cast<size_t>(got)) != got)
                    ::shutdown(from, SHUT_RDWR);
                if (got <= 0)
                    ::shutdown(to, SHUT_RDWR);
            }
        }
    }

    void accept() {
        const int near = ::accept(m_listener, nullptr, nullptr);
        if (near < 0)
            return;
        const int far = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, m_server.constData(), sizeof address.sun_path - 1);
        if (::connect(far, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            ::close(near);
            ::close(far);
            return;
        }
        m_pairs.push_back({near, far, false, {}});
    }

    QByteArray m_server;
    int m_listener;
    int m_port = 0;
    std::atomic<bool> m_stallAsked{false};
    std::atomic<bool> m_ending{false};
    std::vector<Pair> m_pairs; // the forwarding thread's alone
    std::thread m_thread;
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
                     QStringLiteral("The attendance database server host=127.0.0.1 port=%1 dbname=tally "
                                    "user=clerk cannot be reached: ")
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

    // A network cut behind a forwarder that still answers: no statement waits for ever, the failure
    // is the usual one, and the next statement connects anew.
    void silentNetworkEndsTheStatementInTime_data() {
        QTest::addColumn<bool>("punching");
        QTest::newRow("a read") << false;
        QTest::newRow("a punch") << true;
    }

    void silentNetworkEndsTheStatementInTime() {
        QFETCH(bool, punching);
        const QUrl server(m_data->url());
        const QUrlQuery settings(server);
        StallingProxy proxy(settings.queryItemValue(QStringLiteral("host")) + QStringLiteral("/.s.PGSQL.") +
                            settings.queryItemValue(QStringLiteral("port")));
        AttendanceDatabase db;
        db.setStatementTimeout(1000);
        db.openServer(QStringLiteral("host=127.0.0.1 port=%1 dbname=%2 user=%3")
                          .arg(proxy.port())
                          .arg(server.path().mid(1), settings.queryItemValue(QStringLiteral("user"))));
        db.insertPerson({QStringLiteral("7"), QStringLiteral("pw"), QStringLiteral("Ann"), {}, {}, false});
        const auto act = [&] {
            if (punching)
                db.punch(PunchKind::In, QStringLiteral("7"), kDay, QStringLiteral("09:00 AM"));
            else
                db.personsByName();
        };
        proxy.stall();
        QElapsedTimer clock;
        clock.start();
        const QString failure = failureOf(act);
        QVERIFY2(clock.elapsed() < 10000, qPrintable(QString::number(clock.elapsed())));
        QVERIFY2(failure.contains(QStringLiteral("cannot be reached: no answer within 6 seconds")),
                 qPrintable(failure));

        act();
        QCOMPARE(db.personsByName().rowCount(), 1);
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
