#pragma once

#include "services/network/HttpClient.h"

#include <QObject>

class QNetworkAccessManager;

namespace stirwell {

// HttpClient over QNetworkAccessManager. Requests time out after
// `timeoutMs`; nothing is retried.
class QtNetworkHttpClient final : public QObject, public HttpClient {
    Q_OBJECT
public:
    explicit QtNetworkHttpClient(int timeoutMs = 15000, QObject *parent = nullptr);
    ~QtNetworkHttpClient() override;

    void postJson(const QUrl &url, const QByteArray &body, std::function<void(bool ok)> done = {}) override;

    // At shut-down: gives the requests under way up to `maxMilliseconds` to
    // finish, running the event loop meanwhile (user input excluded), and
    // abandons those still under way then (their `done` runs with false).
    // Returns at once when none is under way; true when all finished.
    bool finishPending(int maxMilliseconds);
    [[nodiscard]] int pendingCount() const { return m_pending; }

signals:
    void allFinished();

private:
    QNetworkAccessManager *m_manager; // child of this
    int m_timeoutMs;
    int m_pending = 0;
};

} // namespace stirwell
