/*
 * Sends JSON POST requests through a QNetworkAccessManager that is this object's child, and
 * reports each outcome through its callback. A pending counter rises with each post and falls as
 * each reply finishes; when it reaches zero, allFinished is emitted. finishPending waits for that
 * signal in a local event loop, then aborts whatever still runs.
 */
#include "platform/linux/network/QtNetworkHttpClient.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <algorithm>

namespace stirwell {

QtNetworkHttpClient::QtNetworkHttpClient(int timeoutMs, QObject *parent)
    : QObject(parent)
    , m_manager(new QNetworkAccessManager(this))
    , m_timeoutMs(timeoutMs)
{
}

QtNetworkHttpClient::~QtNetworkHttpClient() = default;

void QtNetworkHttpClient::postJson(const QUrl &url, const QByteArray &body, std::function<void(bool ok)> done)
{
    // A URL without a scheme is never posted; the callback still runs with false, and m_pending is
    // left untouched.
    if (!url.isValid() || url.scheme().isEmpty()) {
        if (done)
            done(false);
        return;
    }
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    request.setTransferTimeout(m_timeoutMs);
    QNetworkReply *reply = m_manager->post(request, body);
    ++m_pending;
    connect(reply, &QNetworkReply::finished, this, [this, reply, done = std::move(done)] {
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // Success needs both no network error and a 2xx status; a reply without a status attribute
        // reads as 0 and fails.
        const bool ok = reply->error() == QNetworkReply::NoError && status >= 200 && status < 300;
        reply->deleteLater();
        if (done)
            done(ok);
        if (--m_pending == 0)
            emit allFinished();
    });
}

bool QtNetworkHttpClient::finishPending(int maxMilliseconds)
{
    if (m_pending == 0)
        return true;
    QEventLoop loop;
    connect(this, &QtNetworkHttpClient::allFinished, &loop, &QEventLoop::quit);
    QTimer::singleShot(std::max(0, maxMilliseconds), &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (m_pending == 0)
        return true;
    // Aborting makes each running reply emit finished, so its lambda reports false and lowers
    // m_pending.
    for (QNetworkReply *reply : m_manager->findChildren<QNetworkReply *>())
        if (reply->isRunning())
            reply->abort();
    return false;
}

} // namespace stirwell
