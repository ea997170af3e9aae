#pragma once
#include <QString>

#include <memory>
#include <optional>
#include <vector>

class QAction;
class QMenu;
class QWidget;

namespace nb {

// A menu resource: the file "menus/<id>.rc" of the resource source (the language library's
// while one is in force), in the resource compiler's menu syntax:
//
//     173 MENU                        // the header is optional
//     BEGIN
//         POPUP "Kurve"
//         BEGIN
//             MENUITEM "&Einfügen", 32900
//             MENUITEM SEPARATOR
//             MENUITEM "&Löschen\tEntf", 32901, GRAYED
//         END
//     END
//
// Keywords are case-insensitive, BEGIN/END may be written { and }, texts are UTF-8 in double
// quotes ("" is a quote, \t a tab, \\ a backslash), ids are decimal or 0x hexadecimal, options
// are GRAYED, INACTIVE, CHECKED (MENUBREAK, MENUBARBREAK and HELP are accepted and ignored),
// and "//" starts a comment.
class MenuResource {
public:
    struct Item {
        enum Kind { Command, Separator, Popup };
        Kind kind = Command;
        QString text;
        unsigned id = 0;
        bool grayed = false;
        bool checked = false;
        std::vector<Item> items; // a popup's items
    };

    // The menu with this id from the resources in use; nullopt (with the reason in error)
    // when there is none or it does not read.
    static std::optional<MenuResource> Load(unsigned menuId, QString* error = nullptr);
    static std::optional<MenuResource> Parse(const QString& text, QString* error = nullptr);

    // The top-level items (a menu bar's popups).
    const std::vector<Item>& Items() const { return m_items; }

    // A popup menu of the top-level popup at index; nullptr when there is none. Each command
    // carries its id (CommandId).
    std::unique_ptr<QMenu> CreatePopupMenu(int index, QWidget* parent = nullptr) const;
    // Fills menu with items (sub-popups become sub-menus).
    static void Fill(QMenu* menu, const std::vector<Item>& items);
    // The command id of an action made by this class; 0 for any other.
    static unsigned CommandId(const QAction* action);

private:
    std::vector<Item> m_items;
};

} // namespace nb
