// The throwaway certificate authority: what it writes, who may read the key, and that the
// server certificate is the authority's, for the loopback names, and not itself an
// authority. (That a client verifying against "ca.pem" accepts the service on 127.0.0.1
// and localhost is shown end to end by the OCR request tests.)
#include "ocrservice/testcertificates.h"

#include <QFile>
#include <QFileInfo>
#include <QSslCertificate>
#include <QSslCertificateExtension>
#include <QTemporaryDir>

TEST(TestCertificates, WritesAFreshAuthorityAndAServerCertificateForTheLoopbackNames)
{
    QTemporaryDir dir;
    TTestCertificateFiles files;
    QString error;
    ASSERT_TRUE(WriteTestCertificates(dir.filePath(QStringLiteral("made/here")), files, error)) << error.toStdString();

    EXPECT_EQ(QFileInfo(files.serverKey).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup |
                                                          QFile::WriteOther),
              QFile::Permissions())
        << "the key is the owner's alone";
    QFile key(files.serverKey);
    ASSERT_TRUE(key.open(QIODevice::ReadOnly));
    EXPECT_TRUE(key.readAll().startsWith("-----BEGIN PRIVATE KEY-----"));
    // Nothing in the folder holds a second key: the authority's was never written.
    for (const QString &pem : {files.authorityCertificate, files.serverCertificate}) {
        QFile f(pem);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_FALSE(f.readAll().contains("PRIVATE KEY")) << pem.toStdString();
    }

    const QList<QSslCertificate> authority = QSslCertificate::fromPath(files.authorityCertificate);
    const QList<QSslCertificate> chain = QSslCertificate::fromPath(files.serverCertificate);
    ASSERT_EQ(authority.size(), 1);
    ASSERT_EQ(chain.size(), 2) << "the server's certificate, then the authority's";
    EXPECT_EQ(chain[1], authority[0]);
    EXPECT_EQ(chain[0].issuerInfo(QSslCertificate::CommonName), authority[0].subjectInfo(QSslCertificate::CommonName));
    EXPECT_FALSE(chain[0].isSelfSigned());
    EXPECT_TRUE(authority[0].isSelfSigned());
    const auto names = chain[0].subjectAlternativeNames();
    EXPECT_TRUE(names.values(QSsl::IpAddressEntry).contains(QStringLiteral("127.0.0.1")));
    EXPECT_TRUE(names.values(QSsl::DnsEntry).contains(QStringLiteral("localhost")));
    EXPECT_LE(chain[0].effectiveDate(), QDateTime::currentDateTimeUtc());
    EXPECT_GT(chain[0].expiryDate(), QDateTime::currentDateTimeUtc().addDays(7));

    // A second call makes a new authority: an old "ca.pem" trusts nothing made later.
    TTestCertificateFiles again;
    ASSERT_TRUE(WriteTestCertificates(dir.filePath(QStringLiteral("made/here")), again, error));
    EXPECT_NE(QSslCertificate::fromPath(again.authorityCertificate).value(0), authority[0]);
}

TEST(TestCertificates, ReportsAFolderItCannotMake)
{
    QTemporaryDir dir;
    QFile blocker(dir.filePath(QStringLiteral("file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    TTestCertificateFiles files;
    QString error;
    EXPECT_FALSE(WriteTestCertificates(dir.filePath(QStringLiteral("file/sub")), files, error));
    EXPECT_FALSE(error.isEmpty());
}
