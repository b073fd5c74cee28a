// The tray item and its menu on a private session bus, read and driven from
// a second connection as a tray host would: bad requests, the layout, clicks,
// change signals and registration with a watcher that comes and goes.
#include "app/tray/DBusMenuExporter.h"
#include "app/tray/StatusNotifierItem.h"

#include "support/PrivateBus.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusReply>
#include <QImage>

#include <optional>

using namespace stirwell;
using stirwell::test::PrivateBus;
using stirwell::test::waitFor;

namespace {

// Object path the menu is exported on, also handed to the item as its menu; callMenu and the
// LayoutUpdated subscription address it on the exporting connection.
const QString kMenuPath = QStringLiteral("/MenuBar");
const QString kMenuInterface = QStringLiteral("com.canonical.dbusmenu");
const QString kItemInterface = QStringLiteral("org.kde.StatusNotifierItem");

// Collects one signal's argument lists as they arrive.
class SignalLog : public QObject {
    Q_OBJECT
public:
    // One entry per signal in arrival order, each the message's argument list; tests compare its
    // size or its whole contents once the last expected signal is in.
    QList<QVariantList> received;
public Q_SLOTS:
    // Connected through the string SLOT(take(QDBusMessage)), so its signature has to match that
    // string exactly or the connect calls fail.
    void take(const QDBusMessage &message) { received.append(message.arguments()); }
};

// A tray host's watcher: records each item that registers.
class FakeWatcher : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
public:
    // Keeps every service string passed in, duplicates included, so two registrations of one name
    // give two equal entries.
    QStringList items;
public Q_SLOTS:
    // Q_SCRIPTABLE together with ExportScriptableSlots in registerObject is what makes this slot
    // callable over the bus.
    Q_SCRIPTABLE void RegisterStatusNotifierItem(const QString &service) { items.append(service); }
};

class TrayDBus : public ::testing::Test {
protected:
    // The host is a second, separately named connection to the same private bus, so every call and
    // signal crosses the bus the way a real tray host's would; the types are registered before any
    // reply is demarshalled.
    void SetUp() override
    {
        if (!bus.error().isEmpty())
            GTEST_SKIP() << "no private D-Bus: " << bus.error().toStdString();
        host.emplace(QDBusConnection::connectToBus(bus.address(), QStringLiteral("tray-test-host")));
        ASSERT_TRUE(host->isConnected());
        registerDBusMenuTypes();
        registerStatusNotifierTypes();
    }

    // The optional is reset before disconnectFromBus, which closes the connection by the same name
    // SetUp used.
    void TearDown() override
    {
        host.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("tray-test-host"));
    }

    // The menu of the application: two items around a separator.
    void exportMenu()
    {
        // The ids are kept because every later request addresses items by them; the actions only
        // count, so tests can see whether a click ran.
        takeBreakId = menu.addItem(QStringLiteral("Take Break Now"), [this] { ++takeBreakClicks; });
        menu.addSeparator();
        quitId = menu.addItem(QStringLiteral("Quit Stirwell"), [this] { ++quitClicks; });
        // The menu lives on the bus's own connection, not on host, so the host's calls reach it
        // through the bus.
        ASSERT_TRUE(menu.exportOn(bus.connection(), kMenuPath));
    }

    QDBusMessage callMenu(const QString &method, const QVariantList &arguments)
    {
        QDBusMessage call = QDBusMessage::createMethodCall(bus.connection().baseService(), kMenuPath,
                                                           kMenuInterface, method);
        call.setArguments(arguments);
        // Asynchronous on the host's side, so that the exporting side's
        // event loop answers it.
        QDBusPendingCall pending = host->asyncCall(call);
        // EXPECT rather than ASSERT because ASSERT cannot return from a function that returns a
        // value; after a timeout the reply returned is whatever the pending call holds.
        EXPECT_TRUE(waitFor([&] { return pending.isFinished(); }));
        return pending.reply();
    }

    // GetLayout answers with two arguments, and the layout tree is the second; an error reply has
    // a different count, so the default item comes back and the EXPECT above reports it. An empty
    // names list leaves every property in.
    DBusMenuLayoutItem layout(int parent, int depth, const QStringList &names = {})
    {
        const QDBusMessage reply = callMenu(QStringLiteral("GetLayout"), {parent, depth, names});
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        DBusMenuLayoutItem item;
        if (reply.arguments().size() == 2)
            qvariant_cast<QDBusArgument>(reply.arguments().at(1)) >> item;
        return item;
    }

    void click(int id, const QString &event = QStringLiteral("clicked"))
    {
        // Event takes the id, the event type, a data variant (an empty string here) and an
        // unsigned timestamp, hence 0u.
        const QDBusMessage reply = callMenu(QStringLiteral("Event"),
                                            {id, event, QVariant::fromValue(QDBusVariant(QString())), 0u});
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    }

    PrivateBus bus;
    // Held in an optional so TearDown can drop this handle before disconnecting the connection by
    // name.
    std::optional<QDBusConnection> host;
    DBusMenuExporter menu;
    // Zero until exportMenu fills them in.
    int takeBreakId = 0;
    int quitId = 0;
    int takeBreakClicks = 0;
    int quitClicks = 0;
};

TEST_F(TrayDBus, BadMenuRequestsAreRefusedWithUnknownIdAndChangeNothing)
{
    exportMenu();
    struct Case {
        const char *method;
        QVariantList arguments;
    };
    // Each case has to fail with kUnknownId: an id addItem never returned (99), -1 as a parent, an
    // unknown property name and a click on an unknown id.
    const Case cases[] = {
        {"GetLayout", {99, -1, QStringList()}},
        {"GetLayout", {-1, -1, QStringList()}},
        {"GetProperty", {99, QStringLiteral("label")}},
        {"GetProperty", {1, QStringLiteral("no-such-property")}},
        {"Event", {99, QStringLiteral("clicked"), QVariant::fromValue(QDBusVariant(QString())), 0u}},
    };
    for (const Case &c : cases) {
        const QDBusMessage reply = callMenu(QString::fromLatin1(c.method), c.arguments);
        EXPECT_EQ(reply.type(), QDBusMessage::ErrorMessage) << c.method;
        EXPECT_EQ(reply.errorName(), DBusMenuExporter::kUnknownId) << c.method;
    }
    const DBusMenuLayoutItem root = layout(0, -1);
    // The separator counts as a child, so three children, and index 2 is the quit item.
    ASSERT_EQ(root.children.size(), 3u);
    EXPECT_EQ(root.children[2].properties.value(QStringLiteral("label")).toString(), "Quit Stirwell");
    EXPECT_EQ(takeBreakClicks + quitClicks, 0);
}

TEST_F(TrayDBus, LayoutFollowsDepthAndPropertyNames)
{
    exportMenu();
    // Depth 0 gives the root without children but with its properties; "submenu" tells a host that
    // the root has children.
    EXPECT_TRUE(layout(0, 0).children.empty());
    EXPECT_EQ(layout(0, 0).properties.value(QStringLiteral("children-display")).toString(), "submenu");

    const DBusMenuLayoutItem labels = layout(0, -1, {QStringLiteral("label")});
    ASSERT_EQ(labels.children.size(), 3u);
    EXPECT_EQ(labels.children[0].properties, (QVariantMap{{QStringLiteral("label"), QStringLiteral("Take Break Now")}}));
    // The separator has no label, so filtering to "label" leaves its map empty.
    EXPECT_TRUE(labels.children[1].properties.isEmpty());

    // Asking with an item id as parent returns that item as the root of the answer.
    const DBusMenuLayoutItem one = layout(quitId, -1);
    EXPECT_EQ(one.id, quitId);
    EXPECT_TRUE(one.children.empty());
    EXPECT_TRUE(one.properties.value(QStringLiteral("visible")).toBool());

    // Unknown ids are left out of a group.
    const QDBusMessage group = callMenu(QStringLiteral("GetGroupProperties"),
                                        {QVariant::fromValue(QList<int>{takeBreakId, 99, quitId}),
                                         QStringList{QStringLiteral("visible")}});
    ASSERT_EQ(group.type(), QDBusMessage::ReplyMessage) << group.errorMessage().toStdString();
    QList<DBusMenuItemProperties> properties;
    qvariant_cast<QDBusArgument>(group.arguments().at(0)) >> properties;
    // Of the three ids asked for, 99 is dropped; the two known ones keep the order of the request
    // and carry only "visible".
    ASSERT_EQ(properties.size(), 2);
    EXPECT_EQ(properties[0].id, takeBreakId);
    EXPECT_EQ(properties[1].id, quitId);
    EXPECT_EQ(properties[1].properties.keys(), QStringList{QStringLiteral("visible")});
}

TEST_F(TrayDBus, OnlyAClickOnAVisibleItemRunsItsAction)
{
    exportMenu();
    menu.setVisible(takeBreakId, false);
    // Events arrive in order: once the quit's action has run, the earlier
    // ones have been handled too.
    click(takeBreakId);
    // A "hovered" event must not run the quit action; only the "clicked" after it does, so
    // quitClicks ends at 1.
    click(quitId, QStringLiteral("hovered"));
    click(quitId);
    ASSERT_TRUE(waitFor([&] { return quitClicks == 1; }));
    EXPECT_EQ(takeBreakClicks, 0) << "a hidden item was clicked";

    menu.setVisible(takeBreakId, true);
    QList<DBusMenuEvent> events{{takeBreakId, QStringLiteral("clicked"), QDBusVariant(QString()), 0},
                                {42, QStringLiteral("clicked"), QDBusVariant(QString()), 0}};
    const QDBusMessage reply = callMenu(QStringLiteral("EventGroup"), {QVariant::fromValue(events)});
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    // EventGroup answers with the ids it could not handle, here only 42, and still runs the action
    // of the known one.
    EXPECT_EQ(qdbus_cast<QList<int>>(reply.arguments().at(0)), QList<int>{42});
    ASSERT_TRUE(waitFor([&] { return takeBreakClicks == 1; }));
}

TEST_F(TrayDBus, HostsAreToldOnlyOfRealChanges)
{
    exportMenu();
    StatusNotifierItem item(QStringLiteral("com.stirwell.app"), QStringLiteral("Stirwell"));
    ASSERT_TRUE(item.exportOn(bus.connection(), QDBusObjectPath(kMenuPath)));
    SignalLog labels, icons, toolTips, layouts;
    const QString service = bus.connection().baseService();
    ASSERT_TRUE(host->connect(service, StatusNotifierItem::kObjectPath, kItemInterface,
                              QStringLiteral("XAyatanaNewLabel"), &labels, SLOT(take(QDBusMessage))));
    ASSERT_TRUE(host->connect(service, StatusNotifierItem::kObjectPath, kItemInterface, QStringLiteral("NewIcon"),
                              &icons, SLOT(take(QDBusMessage))));
    ASSERT_TRUE(host->connect(service, StatusNotifierItem::kObjectPath, kItemInterface, QStringLiteral("NewToolTip"),
                              &toolTips, SLOT(take(QDBusMessage))));
    ASSERT_TRUE(host->connect(service, kMenuPath, kMenuInterface, QStringLiteral("LayoutUpdated"), &layouts,
                              SLOT(take(QDBusMessage))));

    // The icon stays black for both rounds and then turns white, so only that last setIcon is a
    // change.
    QImage plate(4, 4, QImage::Format_ARGB32);
    plate.fill(Qt::black);
    // Each value set twice, then once changed: two signals each.
    for (int round = 0; round < 2; ++round) {
        item.setLabel(QStringLiteral("20m"), QStringLiteral("0:00"));
        item.setIcon({plate});
        item.setToolTip(QStringLiteral("Stirwell"), QStringLiteral("Next break in 20 min"));
        // Hiding the item twice must give one LayoutUpdated; showing it again gives the second.
        menu.setVisible(takeBreakId, false);
    }
    plate.fill(Qt::white);
    item.setLabel(QStringLiteral("19m"), QStringLiteral("0:00"));
    item.setIcon({plate});
    item.setToolTip(QStringLiteral("Stirwell"), QStringLiteral("Next break in 19 min"));
    menu.setVisible(takeBreakId, true);
    // Signals from one connection arrive in order: once this last one is
    // in, every one sent before it is too.
    item.setLabel(QStringLiteral("18m"), QStringLiteral("0:00"));
    ASSERT_TRUE(waitFor([&] {
        return !labels.received.isEmpty() && labels.received.last().value(0) == QStringLiteral("18m");
    }));
    // Labels give three signals, not two, because the extra 18m label is what the wait above waits
    // for.
    EXPECT_EQ(labels.received,
              (QList<QVariantList>{{QStringLiteral("20m"), QStringLiteral("0:00")},
                                   {QStringLiteral("19m"), QStringLiteral("0:00")},
                                   {QStringLiteral("18m"), QStringLiteral("0:00")}}));
    EXPECT_EQ(icons.received.size(), 2);
    EXPECT_EQ(toolTips.received.size(), 2);
    EXPECT_EQ(layouts.received.size(), 2);
}

TEST_F(TrayDBus, PixmapsAreArgbInNetworkByteOrder)
{
    QImage image(2, 1, QImage::Format_ARGB32);
    image.setPixel(0, 0, qRgba(0x11, 0x22, 0x33, 0xff));
    image.setPixel(1, 0, qRgba(0, 0, 0, 0));
    // Each pixel becomes four bytes, A R G B, most significant first: the opaque pixel 0x11 0x22
    // 0x33 gives ff 11 22 33 and the transparent one 00 00 00 00, eight bytes for a 2 by 1 image.
    const StatusNotifierPixmap pixmap = StatusNotifierItem::pixmapFrom(image);
    EXPECT_EQ(pixmap.width, 2);
    EXPECT_EQ(pixmap.height, 1);
    EXPECT_EQ(pixmap.argb, QByteArray::fromHex("ff11223300000000"));
}

TEST_F(TrayDBus, TheItemRegistersWithEachWatcherThatAppears)
{
    StatusNotifierItem item(QStringLiteral("com.stirwell.app"), QStringLiteral("Stirwell"));
    int registrations = 0;
    QObject::connect(&item, &StatusNotifierItem::registered, [&] { ++registrations; });
    ASSERT_TRUE(item.exportOn(bus.connection(), QDBusObjectPath(kMenuPath)));
    // Nothing holds the watcher name yet, so exporting alone leaves the item unregistered.
    EXPECT_FALSE(item.isRegistered());

    FakeWatcher watcher;
    ASSERT_TRUE(host->registerObject(QStringLiteral("/StatusNotifierWatcher"), &watcher,
                                     QDBusConnection::ExportScriptableSlots));
    // Two rounds show that the item registers again after the watcher name has gone away and come
    // back.
    for (int start = 1; start <= 2; ++start) {
        ASSERT_TRUE(host->registerService(StatusNotifierItem::kWatcherService));
        ASSERT_TRUE(waitFor([&] { return registrations == start; })) << "start " << start;
        EXPECT_TRUE(item.isRegistered());
        // The host goes away (it restarts).
        ASSERT_TRUE(host->unregisterService(StatusNotifierItem::kWatcherService));
        ASSERT_TRUE(waitFor([&] { return !item.isRegistered(); }));
    }
    // Each round registered the same service name, so the watcher has it twice.
    EXPECT_EQ(watcher.items, QStringList(2, item.serviceName()));
    EXPECT_TRUE(item.serviceName().startsWith(QStringLiteral("org.kde.StatusNotifierItem-")));
}

} // namespace

#include "TrayDBusTest.moc"
