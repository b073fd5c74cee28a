// The observability clients over real HTTP: the service, the HTTP
// observability client and the Qt Network client against a small HTTP server
// on the loopback interface that records what arrives.

#include "platform/linux/network/QtNetworkHttpClient.h"
#include "runtime/virtual/VirtualRuntime.h"
#include "services/observability/HttpObservabilityClient.h"
#include "services/observability/ObservabilityService.h"
#include "services/storage/PreferencesStore.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QNetworkProxy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <iostream>
#include <map>

using namespace stirwell;

namespace {

// 2025-03-07T14:03:22Z
constexpr double kStart = 1741356202.0;
// Upper bound for every poll below; a poll that runs out fails its assertion instead of hanging.
constexpr int kWaitMs = 5000;

// Accepts HTTP/1.1 requests on 127.0.0.1, records each, and answers with
// `status` (or not at all while `answer` is false), closing the connection.
class LocalHttpServer final : public QObject {
public:
    // One parsed request: method and path from the request line, the Content-Type header, and
    // exactly Content-Length bytes of body.
    struct Request {
        QByteArray method;
        QByteArray path;
        QByteArray contentType;
        QByteArray body;
    };

    // Every complete request in order of arrival, including those left unanswered.
    QList<Request> requests;
    // Read as each request completes, so changing it affects only later requests.
    int status = 200;
    // When false, a request is still recorded but gets no reply and its connection stays open,
    // which lets the client's time limit run out.
    bool answer = true;
    // A slow server answers this long after the request has arrived.
    int answerDelayMs = 0;

    LocalHttpServer()
    {
        // Port 0 lets the system pick a free port; url() reads back the one chosen.
        EXPECT_TRUE(m_server.listen(QHostAddress::LocalHost, 0));
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // One newConnection signal can stand for several pending connections, so the loop
            // drains them all.
            while (QTcpSocket *socket = m_server.nextPendingConnection())
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
        });
    }

    [[nodiscard]] QString url(const char *path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(QLatin1String(path));
    }

private:
    void read(QTcpSocket *socket)
    {
        // Data for a socket can arrive over several readyRead signals, so it is collected per
        // socket until a whole request is there.
        QByteArray &buffer = m_buffers[socket];
        buffer += socket->readAll();
        const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
        // No blank line yet means the headers are still incomplete, so the method waits for more
        // data.
        if (headerEnd < 0)
            return;
        // Splitting on '\n' leaves a '\r' at each line end, which trimmed() removes below.
        const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
        // "POST /v1/signals HTTP/1.1" gives method "POST" and path "/v1/signals"; value() returns
        // an empty array where a part is missing.
        const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
        Request request;
        request.method = requestLine.value(0);
        request.path = requestLine.value(1);
        // A request without a Content-Length header is taken to have no body.
        qsizetype length = 0;
        for (const QByteArray &line : lines.mid(1)) {
            const qsizetype colon = line.indexOf(':');
            // Header names are compared in lower case, since HTTP header names are
            // case-insensitive.
            const QByteArray name = line.left(colon).trimmed().toLower();
            const QByteArray value = line.mid(colon + 1).trimmed();
            if (name == "content-length")
                length = value.toLongLong();
            else if (name == "content-type")
                request.contentType = value;
        }
        // The body starts four bytes after headerEnd, past the blank line; with headerEnd 120 and
        // length 200, the buffer must hold 324 bytes before the request counts.
        if (buffer.size() < headerEnd + 4 + length)
            return;
        request.body = buffer.mid(headerEnd + 4, length);
        // Cleared for the next request; any bytes past the body are dropped with it.
        buffer.clear();
        requests.append(request);
        if (!answer)
            return;
        // The socket is the timer's context, so the reply is dropped if the socket goes first.
        // status is copied now, so a status changed during answerDelayMs does not apply to this
        // request.
        QTimer::singleShot(answerDelayMs, socket, [socket, status = status] {
            socket->write(QByteArrayLiteral("HTTP/1.1 ") + QByteArray::number(status)
                + QByteArrayLiteral(" Status\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"));
            socket->disconnectFromHost();
        });
    }

    QTcpServer m_server;
    // Partial request data per connection, keyed by socket pointer.
    std::map<QTcpSocket *, QByteArray> m_buffers;
};

// Passes every POST on and records how it ended.
class RecordingHttpClient final : public HttpClient {
public:
    // Wraps another client, which does the actual sending.
    explicit RecordingHttpClient(HttpClient &inner)
        : m_inner(inner)
    {
    }
    // Counted when a post is handed on, whereas results grows only when a post ends, so posts
    // minus results.size() is the number still under way.
    int posts = 0;
    QList<bool> results;

    void postJson(const QUrl &url, const QByteArray &body, std::function<void(bool ok)> done) override
    {
        ++posts;
        // Captures this, so the wrapper must outlive every post it passes on; the result is
        // recorded before the caller's callback runs.
        m_inner.postJson(url, body, [this, done = std::move(done)](bool ok) {
            results.append(ok);
            if (done)
                done(ok);
        });
    }

private:
    HttpClient &m_inner;
};

// Fixed device and build values, so the JSON bodies below can be compared byte for byte. They show
// up as parameters, breadcrumb data and context in those bodies.
ObservabilityParameters fixedDefaults()
{
    return {
        {QStringLiteral("app_version"), QStringLiteral("1.2.3")},
        {QStringLiteral("build_number"), QStringLiteral("45")},
        {QStringLiteral("os_version"), QStringLiteral("12")},
        {QStringLiteral("architecture"), QStringLiteral("x86_64")},
    };
}

class HttpObservabilityOverHttpTest : public ::testing::Test {
protected:
    // Keeps any system or environment proxy from being applied to the loopback requests.
    static void SetUpTestSuite() { QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy); }

    // Members are built in declaration order and destroyed in reverse, so the observability client
    // goes before the HTTP layers it uses, and the server outlives them all.
    LocalHttpServer server;
    VirtualRuntime runtime{kStart};
    // The constructor argument is a request time limit in milliseconds, as the 200 given to the
    // impatient client in the time-out test shows.
    QtNetworkHttpClient network{2000};
    RecordingHttpClient http{network};
    HttpObservabilityClient client{http, runtime};
    // Holds the consent flags that the service reads.
    PreferencesStore preferences;

    ObservabilityProviderConfiguration configuration(bool withEndpoints = true) const
    {
        // Without endpoints both URLs are empty strings, which NothingLeavesWithoutEndpoints
        // relies on.
        return ObservabilityProviderConfiguration::make(QStringLiteral("com.stirwell.app"), QStringLiteral("1.2.3"),
            QStringLiteral("45"), withEndpoints ? server.url("/api/report") : QString(),
            withEndpoints ? server.url("/v1/signals") : QString(), QStringLiteral("APP-ID"), QStringLiteral("stirwell"));
    }
    void consent(bool diagnostics, bool analytics)
    {
        preferences.setBool(ObservabilityService::kDiagnosticsConsentKey, diagnostics);
        preferences.setBool(ObservabilityService::kAnalyticsConsentKey, analytics);
    }
    [[nodiscard]] bool waitForRequests(qsizetype count)
    {
        // qWaitFor runs the event loop while it waits, which both the local server and the network
        // client need in order to make progress.
        return QTest::qWaitFor([&] { return server.requests.size() >= count; }, kWaitMs);
    }
    [[nodiscard]] bool waitForResults(qsizetype count)
    {
        return QTest::qWaitFor([&] { return http.results.size() >= count; }, kWaitMs);
    }
    UsageAnalyticsOptions analyticsOptions(const QString &endpoint) const
    {
        // Options for starting analytics straight on the client, without the service and its
        // consent checks.
        UsageAnalyticsOptions options;
        options.endpoint = endpoint;
        options.appID = QStringLiteral("APP-ID");
        options.signalPrefix = QStringLiteral("Stirwell.");
        return options;
    }
};

} // namespace

TEST_F(HttpObservabilityOverHttpTest, PostsSignalsAndErrorReportsAsJson)
{
    // Both kinds of consent, so both the signal and the error report are sent.
    consent(true, true);
    ObservabilityService service(preferences, configuration(), client, fixedDefaults());
    service.configureFromDefaults();
    ASSERT_TRUE(service.diagnosticsStarted());
    ASSERT_TRUE(service.analyticsStarted());

    // QJsonObject keeps its keys sorted, which is why the expected parameters appear in
    // alphabetical order, with the tracked break_type merged among the fixed defaults.
    service.track(AnalyticsEvent::breakCompleted, {{AnalyticsProperty::breakType, QStringLiteral("extended")}});
    ASSERT_TRUE(waitForRequests(1));
    const LocalHttpServer::Request signal = server.requests.at(0);
    EXPECT_EQ(signal.method, "POST");
    EXPECT_EQ(signal.path, "/v1/signals");
    EXPECT_EQ(signal.contentType, "application/json");
    EXPECT_EQ(signal.body,
        R"({"appID":"APP-ID","namespace":"stirwell","parameters":{"app_version":"1.2.3","architecture":"x86_64",)"
        R"("break_type":"extended","build_number":"45","os_version":"12"},"signalType":"Stirwell.break.completed"})");

    // The report's timestamp comes out 90 seconds after the breadcrumb's, as both are read from
    // the virtual clock.
    runtime.advance(90);
    service.setDiagnosticContext(
        {{AnalyticsProperty::state, QStringLiteral("counting")}, {AnalyticsProperty::mode, QStringLiteral("normal")}});
    // The newline in the message comes back as a space in the report's "message".
    service.reportError(QStringLiteral("storage"), QStringLiteral("daily records\nunreadable"));
    ASSERT_TRUE(waitForRequests(2));
    const LocalHttpServer::Request report = server.requests.at(1);
    EXPECT_EQ(report.method, "POST");
    EXPECT_EQ(report.path, "/api/report");
    EXPECT_EQ(report.contentType, "application/json");
    // The earlier signal comes back as a breadcrumb. The diagnostic context appears under
    // "contexts" and again as tags with a "stirwell_" prefix. release joins identifier, version
    // and build as id@version+build.
    EXPECT_EQ(report.body,
        R"({"breadcrumbs":[{"category":"stirwell","data":{"app_version":"1.2.3","architecture":"x86_64",)"
        R"("break_type":"extended","build_number":"45","os_version":"12"},"level":"info",)"
        R"("message":"break.completed","timestamp":"2025-03-07T14:03:22Z","type":"default"}],)"
        R"("contexts":{"stirwell":{"app_version":"1.2.3","architecture":"x86_64","build_number":"45",)"
        R"("mode":"normal","os_version":"12","state":"counting"}},"dist":"45","environment":"production",)"
        R"("error_kind":"storage","level":"error","message":"daily records unreadable",)"
        R"("release":"com.stirwell.app@1.2.3+45","tags":{"language":"C++","platform":"linux",)"
        R"("stirwell_mode":"normal","stirwell_state":"counting"},"timestamp":"2025-03-07T14:04:52Z"})");
    ASSERT_TRUE(waitForResults(2));
    // Both posts completed successfully, and no third request came in.
    EXPECT_EQ(http.results, QList<bool>({true, true}));
    EXPECT_EQ(server.requests.size(), 2);
}

TEST_F(HttpObservabilityOverHttpTest, NothingLeavesWithoutConsent)
{
    // Neither diagnostics nor analytics consent.
    consent(false, false);
    ObservabilityService service(preferences, configuration(), client, fixedDefaults());
    service.configureFromDefaults();
    service.track(AnalyticsEvent::appLaunched);
    service.setDiagnosticContext({{AnalyticsProperty::state, QStringLiteral("counting")}});
    service.reportError(QStringLiteral("io"), QStringLiteral("failed"));
    // Checked at once: without consent, nothing is even handed to the HTTP layer.
    EXPECT_EQ(http.posts, 0);

    // The first thing that leaves is the event of the consent being given.
    service.updateConsent(false, true, QStringLiteral("settings"));
    ASSERT_TRUE(waitForResults(1));
    ASSERT_EQ(server.requests.size(), 1);
    // Exactly one request, so the event tracked and the error reported before consent were not
    // kept for later.
    EXPECT_TRUE(server.requests.first().body.contains("\"signalType\":\"Stirwell.observability.consent_changed\""));
}

TEST_F(HttpObservabilityOverHttpTest, NothingLeavesWithoutEndpoints)
{
    consent(true, true);
    // Consent is given, but with empty endpoint URLs neither part starts.
    ObservabilityService service(preferences, configuration(false), client, fixedDefaults());
    service.configureFromDefaults();
    EXPECT_FALSE(service.diagnosticsStarted());
    EXPECT_FALSE(service.analyticsStarted());
    service.updateConsent(true, true, QStringLiteral("settings"));
    service.track(AnalyticsEvent::appLaunched);
    service.reportError(QStringLiteral("io"), QStringLiteral("failed"));
    EXPECT_EQ(http.posts, 0);
    // Lets any queued network activity run before the server's list is checked.
    QCoreApplication::processEvents();
    EXPECT_TRUE(server.requests.isEmpty());
}

TEST_F(HttpObservabilityOverHttpTest, AServerThatIsDownCostsOneFailedPostEach)
{
    QString endpoint;
    {
        // Listening and then closing at the end of the scope leaves a loopback port with no
        // listener, so the posts below find nobody to connect to.
        QTcpServer closed;
        ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
        endpoint = QStringLiteral("http://127.0.0.1:%1/v1/signals").arg(closed.serverPort());
    }
    // Analytics is started straight on the client, without the service.
    ASSERT_TRUE(client.startUsageAnalytics(analyticsOptions(endpoint)));
    client.sendSignal(QStringLiteral("app.launched"), {});
    client.sendSignal(QStringLiteral("popover.opened"), {});
    ASSERT_TRUE(waitForResults(2));
    EXPECT_EQ(http.results, QList<bool>({false, false}));
    EXPECT_EQ(http.posts, 2);
    // Each signal costs exactly one failed post, and nothing is left queued for a retry.
    EXPECT_EQ(client.pendingPosts(), 0);
}

TEST_F(HttpObservabilityOverHttpTest, AServerErrorIsNotRetried)
{
    // A server error counts as a failed post.
    server.status = 500;
    ASSERT_TRUE(client.startUsageAnalytics(analyticsOptions(server.url("/v1/signals"))));
    client.sendSignal(QStringLiteral("app.launched"), {});
    ASSERT_TRUE(waitForResults(1));
    EXPECT_EQ(http.results, QList<bool>({false}));
    // One request only: the failed post was not retried.
    EXPECT_EQ(server.requests.size(), 1);

    // The client carries on with the next signal.
    server.status = 204;
    // 204 counts as success, so the client's next post goes through.
    client.sendSignal(QStringLiteral("popover.opened"), {});
    ASSERT_TRUE(waitForResults(2));
    EXPECT_EQ(http.results, QList<bool>({false, true}));
    EXPECT_EQ(server.requests.size(), 2);
    EXPECT_EQ(http.posts, 2);
}

TEST_F(HttpObservabilityOverHttpTest, AServerThatNeverAnswersTimesOut)
{
    // The request arrives and is recorded but never answered.
    server.answer = false;
    // A 200-millisecond limit, so the time-out comes well within kWaitMs.
    QtNetworkHttpClient impatient(200);
    RecordingHttpClient recording(impatient);
    HttpObservabilityClient shortClient(recording, runtime);
    ASSERT_TRUE(shortClient.startUsageAnalytics(analyticsOptions(server.url("/v1/signals"))));
    shortClient.sendSignal(QStringLiteral("app.launched"), {});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !recording.results.isEmpty(); }, kWaitMs));
    EXPECT_EQ(recording.results, QList<bool>({false}));
    // The request did reach the server, so the failure is the time-out and not a refused
    // connection.
    EXPECT_EQ(server.requests.size(), 1);
    EXPECT_EQ(shortClient.pendingPosts(), 0);
}

// At shut-down the posts under way get up to a second to arrive: "app.terminated"
// reaches a slow server that answers within it; a server slower than that is
// abandoned when the second is over, without waiting for its answer.
TEST_F(HttpObservabilityOverHttpTest, AtShutDownPostsUnderWayGetUpToOneSecond)
{
    // Analytics consent only; the terminate event is an analytics signal.
    consent(false, true);
    ObservabilityService service(preferences, configuration(), client, fixedDefaults());
    service.configureFromDefaults();
    ASSERT_TRUE(service.analyticsStarted());
    // With nothing under way, finishPending returns true without waiting.
    EXPECT_TRUE(network.finishPending(1000)) << "nothing under way: at once";

    // Well within the one second that finishPending is given below.
    server.answerDelayMs = 100;
    service.track(AnalyticsEvent::appTerminated);
    QElapsedTimer clock;
    clock.start();
    // The post ends inside the limit, so the wait returns true.
    EXPECT_TRUE(network.finishPending(1000));
    const qint64 slowMs = clock.elapsed();
    ASSERT_EQ(server.requests.size(), 1);
    EXPECT_TRUE(server.requests.first().body.contains("\"signalType\":\"Stirwell.app.terminated\""));
    EXPECT_EQ(http.results, QList<bool>({true}));

    // A minute, far past the one second given below.
    server.answerDelayMs = 60000;
    service.track(AnalyticsEvent::appTerminated);
    clock.restart();
    // False: the second ran out with the post still under way.
    EXPECT_FALSE(network.finishPending(1000));
    const qint64 tooSlowMs = clock.elapsed();
    // Abandoned, not answered: the server would have taken a minute.
    EXPECT_EQ(http.results, QList<bool>({true, false}));
    // The abandoned post is reported as failed and leaves nothing pending in either layer.
    EXPECT_EQ(network.pendingCount(), 0);
    EXPECT_EQ(client.pendingPosts(), 0);
    // Timings are only printed, not asserted, since wall-clock times vary between machines.
    std::cout << "shut-down wait: " << slowMs << " ms for a server answering after 100 ms, " << tooSlowMs
              << " ms for one answering after a minute\n";
}
