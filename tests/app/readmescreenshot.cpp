// Makes the README's pictures: the real main window after a search over a few small price lists,
// grabbed by the program itself; with --highlights, the matches of a search with a synonym and a
// wildcard highlighted, the window left up for a grab of the screen; with --viewer, the catalog
// viewer opened from the grid's popup, likewise; with --workbook, the matches of a supplier's Excel
// workbook and of a zipped price list, with the viewer open at a row of the workbook. Run it through
// tools/readme-screenshot.sh (on an Xvfb display).
#include "catalogmanager.h"
#include "catalogviewer.h"
#include "gridcommands.h"
#include "keywordmanager.h"
#include "keywordpanel.h"
#include "registry.h"
#include "results.h"
#include "searchpanel.h"
#include "tformmain.h"
#include "tformsynonymlist.h"
#include "tkeyword.h"
#include "widgetdialogservice.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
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

// A trade price list with section headings, CR LF lines: the catalog viewer's picture.
const char* const homeware = "FENWARDE HOMEWARE - TRADE PRICE LIST 2027\r\n"
                             "Prices in EUR excluding VAT; valid from 1 January 2027\r\n"
                             "\r\n"
                             "KITCHEN APPLIANCES - KETTLES\r\n"
                             "  HW-1004  Stainless steel kettle 1.7 l, brushed           58.69\r\n"
                             "  HW-1006  Cordless kettle 1.5 l, white                    73.89\r\n"
                             "  HW-1014  Glass kettle 1.7 l, blue LED                    34.39\r\n"
                             "  HW-1016  Travel kettle 0.5 l, dual voltage               19.89\r\n"
                             "  HW-1017  Gooseneck kettle 1.0 l, matt black              74.79\r\n"
                             "  HW-1026  Whistling stove kettle 2.5 l, enamel            56.41\r\n"
                             "  HW-1027  Temperature control kettle 1.7 l                45.36\r\n"
                             "\r\n"
                             "KITCHEN APPLIANCES - TOASTERS\r\n"
                             "  HW-1036  Two-slice toaster, cream                        96.92\r\n"
                             "  HW-1042  Four-slice toaster, stainless                   54.33\r\n"
                             "  HW-1045  Long-slot toaster, black                        26.39\r\n"
                             "  HW-1050  Retro toaster with bun warmer                   44.12\r\n"
                             "\r\n"
                             "TEA AND COFFEE - TEAPOTS\r\n"
                             "  HW-1051  Porcelain teapot 1.2 l                          51.64\r\n"
                             "  HW-1056  Cast iron teapot 0.8 l                          40.69\r\n"
                             "  HW-1059  Glass teapot with infuser 1.0 l                 59.76\r\n"
                             "  HW-1064  Brown Betty teapot 6 cup                        70.01\r\n"
                             "\r\n"
                             "TEA AND COFFEE - COFFEE MAKERS\r\n"
                             "  HW-1066  French press 1.0 l, chrome                      64.28\r\n"
                             "  HW-1073  Moka pot 6 cup, aluminium                       91.89\r\n"
                             "  HW-1077  Pour-over dripper, ceramic                      38.12\r\n"
                             "  HW-1081  Filter coffee machine 1.25 l, timer             86.59\r\n"
                             "  HW-1086  Milk frother, induction                         23.63\r\n"
                             "\r\n"
                             "TABLEWARE - MUGS\r\n"
                             "  HW-1095  Stoneware mug 350 ml, speckled                  58.19\r\n"
                             "  HW-1096  Double-wall glass mug 250 ml                    56.83\r\n"
                             "  HW-1101  Enamel camping mug 400 ml                       92.29\r\n"
                             "  HW-1105  Bone china mug 300 ml, floral                   76.82\r\n";

// The Search button, and the window's events handled until the run has filled the grid.
void searchNow(TFormMain& form)
{
    form.frameSearch->cmdSearch->click();
    while (CatalogManager::instance().isRunning())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// --viewer: Show in Catalog from the grid's popup on a result under its section heading, the viewer
// over the main window, both left up for a grab of the screen.
int showInCatalog(QApplication& app, TFormMain& form, const QTemporaryDir& dir, int holdMs)
{
    CatalogManager::instance().addFiles({writeCatalog(dir, QStringLiteral("homeware-prices.txt"), homeware)});
    form.frameKeywords->comboKeyword1->setEditText(QStringLiteral("glass"));
    form.move(0, 0);
    QTimer::singleShot(300, [&] {
        searchNow(form);
        Results::selectRow(2);
        form.gridCommands()->popGridShowInCatalog->trigger();
        if (auto* viewer = form.findChild<CatalogViewer*>())
            viewer->move(350, 215);
    });
    QTimer::singleShot(holdMs, [&] { app.quit(); });
    return app.exec();
}

// A supplier's workbook, written by openpyxl as a spreadsheet program would: two sheets, prices
// with two decimals.
const char* const workbookScript = R"(
import sys, openpyxl
book = openpyxl.Workbook()
sheets = {"Kettles": [("Code", "Item", "Pack", "Price EUR"),
                      ("KT-100", "Stainless steel kettle 1.7 l", 4, 58.69),
                      ("KT-104", "Glass kettle 1.7 l, blue LED", 4, 34.39),
                      ("KT-108", "Gooseneck kettle 1.0 l, matt black", 2, 74.79),
                      ("KT-112", "Whistling stove kettle 2.5 l, enamel", 6, 56.41)],
          "Teapots": [("Code", "Item", "Pack", "Price EUR"),
                      ("TP-200", "Porcelain teapot 1.2 l", 6, 51.64),
                      ("TP-204", "Cast iron teapot 0.8 l with kettle trivet", 2, 40.69),
                      ("TP-208", "Glass teapot with infuser 1.0 l", 6, 59.7)]}
book.remove(book.active)
for name, rows in sheets.items():
    sheet = book.create_sheet(name)
    for row in rows:
        sheet.append(row)
    for cell in sheet["D"][1:]:
        cell.number_format = "0.00"
book.save(sys.argv[1])
)";

// --workbook: a search over a supplier's workbook and a zipped price list, the viewer open at a
// workbook row, both left up for a grab of the screen.
int showWorkbook(QApplication& app, TFormMain& form, const QTemporaryDir& dir, int holdMs)
{
    const QString book = dir.filePath(QStringLiteral("supplier-prices.xlsx"));
    writeCatalog(dir, QStringLiteral("outlet.txt"), kitchen);
    if (QProcess::execute(QStringLiteral("/usr/bin/python3"),
                          {QStringLiteral("-c"), QString::fromUtf8(workbookScript), book}) != 0 ||
        QProcess::execute(QStringLiteral("sh"),
                          {QStringLiteral("-c"),
                           QStringLiteral("cd '%1' && zip -q archive.zip outlet.txt").arg(dir.path())}) != 0)
        return 1;
    CatalogManager::instance().addFiles({book, dir.filePath(QStringLiteral("archive.zip"))});
    form.frameKeywords->comboKeyword1->setEditText(QStringLiteral("kettle"));
    form.move(0, 0);
    QTimer::singleShot(300, [&] {
        searchNow(form);
        Results::selectRow(6);
        form.gridCommands()->popGridShowInCatalog->trigger();
        if (auto* viewer = form.findChild<CatalogViewer*>()) {
            viewer->resize(640, 300);
            viewer->move(420, 330);
        }
    });
    QTimer::singleShot(holdMs, [&] { app.quit(); });
    return app.exec();
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    const bool highlights = argc > 1 && qstrcmp(argv[1], "--highlights") == 0;
    const bool viewer = argc > 1 && qstrcmp(argv[1], "--viewer") == 0;
    const bool workbook = argc > 1 && qstrcmp(argv[1], "--workbook") == 0;
    const int holdMs = (highlights || viewer || workbook) && argc > 2 ? QByteArray(argv[2]).toInt() : 10'000;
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
    if (viewer)
        return showInCatalog(app, form, dir, holdMs);
    if (workbook)
        return showWorkbook(app, form, dir, holdMs);

    QList<FilePath> catalogs{writeCatalog(dir, QStringLiteral("kitchen-2026.txt"), kitchen),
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
        searchNow(form);
        QTimer::singleShot(300, [&] {
            status = form.grab().save(output) ? 0 : 1;
            app.quit();
        });
    });
    app.exec();
    return status;
}
