// Placeholders for the account products until they are written.

#include "core/AppStore.h"

void AppStore::openBucket(const QString&) {}
void AppStore::browseInto(const QString&) {}
void AppStore::browseUp() {}
QCoro::Task<> AppStore::loadBrowse(bool) {
    co_return;
}
QCoro::Task<S3Client> AppStore::s3Client(QString accountID) {
    co_return co_await m_s3Cache->s3Client(accountID, m_client ? m_client->token() : QString());
}
