// Only web pages are opened: every other text stored as a connection's address is refused
// before anything reaches the desktop opener.

#include "catalogue/Catalogue.h"
#include "connections/Connections.h"
#include "connections/WebAddress.h"
#include "db/CatalogueTemplate.h"
#include "db/Database.h"
#include "fakes/Fakes.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kv;
using namespace kv::test;

namespace {

TEST(WebAddress, WebPagesPassAndComeOutEncoded) {
    const std::pair<QString, QString> cases[] = {
        {"http://www.example.com", "http://www.example.com"},
        {"https://example.org/records?q=abba&x=1#top", "https://example.org/records?q=abba&x=1#top"},
        {"HTTPS://Example.ORG/Path", "https://example.org/Path"},
        {"www.example.com/shop", "http://www.example.com/shop"},
        {"example.co.uk:8080/a", "http://example.co.uk:8080/a"},
        {"  http://www.example.com/\r\n", "http://www.example.com/"},
        {"http://localhost:8080/", "http://localhost:8080/"},
        {"http://[::1]:8000/x", "http://[::1]:8000/x"},
        {"https://bücher.example/ö", "https://xn--bcher-kva.example/%C3%B6"},
        {"https://example.org/a%20b", "https://example.org/a%20b"},
    };
    for (const auto& [text, handed] : cases) {
        const WebAddress a = webAddressFromText(text);
        EXPECT_TRUE(a.ok) << text.toStdString();
        EXPECT_EQ(a.url.toString(QUrl::FullyEncoded), handed) << text.toStdString();
    }
}

// Texts that must never reach the opener: other schemes, local files, options, tricks.
const QStringList& hostileTexts() {
    static const QStringList texts = {
        "file:///etc/passwd",
        "FILE:///home/user/.ssh/id_rsa",
        "/etc/passwd",
        "/usr/bin/xterm",
        "~/Documents/secret.txt",
        "~",
        "./run.sh",
        "../../bin/sh",
        "C:\\Windows\\system32\\calc.exe",
        "\\\\server\\share\\file",
        "-e /bin/sh",
        "--help",
        "-http://www.example.com",
        "javascript:alert(1)",
        "data:text/html,<script>alert(1)</script>",
        "mailto:someone@example.com",
        "ftp://ftp.example.com/pub",
        "smb://server/share",
        "sftp://host/file",
        "ssh://host",
        "vnc://host",
        "telnet://host",
        "apt:sl",
        "x-scheme-handler://run",
        "mms://example.com/stream",
        "http:/www.example.com",
        "http:%2F%2Fexample.com",
        "%68ttp://www.example.com",
        "http%3A%2F%2Fwww.example.com",
        "http://good.example.com@evil.example.com",
        "http://user:password@example.com/",
        "http://evil.example.com%2F@good.example.com",
        "http://example.com\\@evil.example.com",
        "http://www.example.com /etc/passwd",
        "http://www.example.com\nfile:///etc/passwd",
        "http://www.example.com\rfile:///etc/passwd",
        "http://www.example.com\tx",
        QStringLiteral("http://www.example.com") + QChar(0) + QStringLiteral("file:///etc/passwd"),
        QStringLiteral("http://www.exa") + QChar(0x202E) + QStringLiteral("moc.live"),
        QStringLiteral("http://www.exa") + QChar(0x200B) + QStringLiteral("mple.com"),
        QStringLiteral("http://www.example.com") + QChar(0xD800),
        QStringLiteral("http://") + QString(100000, 'a') + QStringLiteral(".com"),
        QString(100000, 'x'),
        "http://",
        "https:///path",
        "http://.",
        "http://-bad-.example.com",
        "http://exa_mple.com",
        "www",
        "",
        "   ",
        "\r\n",
        "example",
        "shop page",
    };
    return texts;
}

TEST(WebAddress, EverythingElseIsRefused) {
    for (const QString& text : hostileTexts())
        EXPECT_FALSE(webAddressFromText(text).ok) << text.left(80).toStdString();
}

// The same texts stored in connections and activated: nothing reaches the opener, each
// gets the refusal, and the operation still succeeds.
TEST(WebAddress, ActivatingAHostileAddressOpensNothing) {
    TestContext t;
    QTemporaryDir dir;
    const QString path = dir.filePath("KORDB.MDB");
    db::createTemplateDatabase(path, {});
    catalogueState().dbCatalogue = Database::open(path);
    ASSERT_TRUE(bInit_Connections());
    int refused = 0;
    for (const QString& text : hostileTexts()) {
        // The field holds 255 characters (longer texts can only come from another program),
        // and a lone surrogate is no text a file can hold.
        if (text.size() > 255 || text.trimmed().isEmpty() ||
            std::any_of(text.begin(), text.end(), [](QChar c) { return c.isSurrogate(); }))
            continue;
        Recordset& rs = connectionsState().rsConnections;
        rs.AddNew();
        const qint32 id = qint32(rs.value("Connection ID").toLongLong());
        rs.setValue("Connection Name", "Hostile");
        rs.setValue("Connection URL", text);
        rs.Update();
        const size_t boxes = t.messages.boxes.size();
        EXPECT_TRUE(bConnection_Item_Activate(id)) << text.toStdString();
        ASSERT_EQ(t.messages.boxes.size(), boxes + 1) << text.toStdString();
        EXPECT_EQ(t.messages.last().text, kNoWebAddress) << text.toStdString();
        ++refused;
    }
    EXPECT_GE(refused, 30);
    EXPECT_TRUE(t.shell.opened.isEmpty()) << t.shell.opened.join('\n').toStdString();
    CloseConnections();
    catalogueState().dbCatalogue.Close();
}

} // namespace
