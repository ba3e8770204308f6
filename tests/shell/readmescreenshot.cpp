// Makes the README's pictures: the real main window after a search over a few small price lists,
// grabbed by the program itself; with --highlights, the matches of a search with a synonym and a
// wildcard highlighted, the window left up for a grab of the screen. Run it through
// tools/readme-screenshot.sh (on an Xvfb display).
#include "catalogmanager.h"
#include "keywordmanager.h"
#include "keywordpanel.h"
#include "registry.h"
#include "searchpanel.h"
#include "tformmain.h"
#include "tformsynonymlist.h"
#include "tkeyword.h"
#include "widgetdialogservice.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>

namespace {

const char* const kitchen = "Kettle, stainless steel 1.7 l          24.90\n"
                            "Kettle, glass with blue light 1.5 l     31.50\n"
                            "Teapot, cast iron 0.8 l                 39.00\n"
                            "Toaster, 2 slots, chrome                29.95\n"
                            "Whistling kettle, enamel, red           18.40\n";
const char* const outdoor = "Camping kettle, aluminium 1 l           12.75\n"
                            "Gas stove, single burner                34.00\n"
                            "Teapot, titanium, folding handle        27.60\n";
const char* const hotel = "Electric kettle, hotel tray set         45.00\r\n"
                          "Cups, porcelain, set of 6               22.00\r\n";

// Records that are not UTF-8: Windows-1252, as in older price lists.
const char* const cafe = "Caf\xe9tiere, 8 cups, steel              32.00\n"
                         "Cr\xe8me jug, porcelain                  16.50\n"
                         "Kettle, copper, caf\xe9 edition           54.00\n";

QString writeCatalog(const QTemporaryDir& dir, const QString& name, const char* content)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(content);
    return path;
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    const bool highlights = argc > 1 && qstrcmp(argv[1], "--highlights") == 0;
    const int holdMs = highlights && argc > 2 ? QByteArray(argv[2]).toInt() : 10'000;
    const QString output = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("screenshot.png");
    // "price": the same search kept to a price range.
    const bool priceRange = argc > 2 && qstrcmp(argv[2], "price") == 0;
    DialogService::install(std::make_unique<WidgetDialogService>());
    QTemporaryDir dir;
    // The picture's catalogs must not end up in the user's own settings.
    Registry::setFilePath(dir.filePath(QStringLiteral("settings.ini")));
    TFormMain form;
    TFormSynonymList synonyms(&form);
    form.setSynonymList(&synonyms);
    form.resize(highlights ? 700 : 760, 560);
    form.show();

    QStringList catalogs{writeCatalog(dir, QStringLiteral("kitchen-2026.txt"), kitchen),
                         writeCatalog(dir, QStringLiteral("outdoor.txt"), outdoor),
                         writeCatalog(dir, QStringLiteral("hotel-supply.txt"), hotel)};
    if (highlights) {
        catalogs << writeCatalog(dir, QStringLiteral("cafe-1252.txt"), cafe);
        KeywordManager::synonyms()["kettle"] = "teapot";
    }
    CatalogManager::instance().addFiles(catalogs);
    form.frameKeywords->comboKeyword1->setEditText(QStringLiteral("kettle"));
    form.frameKeywords->rdoOR1->setChecked(true);
    form.frameKeywords->comboKeyword2->setEditText(highlights ? QStringLiteral("cast*iron")
                                                              : QStringLiteral("teapot"));
    if (priceRange) {
        form.frameKeywords->comboPriceFrom->setEditText(QStringLiteral("20"));
        form.frameKeywords->comboPriceTo->setEditText(QStringLiteral("40"));
    }

    if (highlights) {
        form.frameKeywords->rdoOR2->setChecked(true);
        form.frameKeywords->comboKeyword3->setEditText(QStringLiteral("café"));
        // Up at the screen's corner, where the grab crops it, until the grab has been taken.
        form.move(0, 0);
        QTimer::singleShot(300, [&] { form.frameSearch->cmdSearch->click(); });
        QTimer::singleShot(holdMs, [&] { app.quit(); });
        return app.exec();
    }
    int status = 1;
    QTimer::singleShot(300, [&] {
        form.frameSearch->cmdSearch->click();
        QTimer::singleShot(300, [&] {
            status = form.grab().save(output) ? 0 : 1;
            app.quit();
        });
    });
    app.exec();
    return status;
}
