#pragma once
#include <QString>

namespace nb {

// Files that a plant file names for the program to write (the short-term-storage protocol, the
// event-memory store). Plant files travel between plants and people: a name from one may lead
// only into the plant's own folder, never to a file elsewhere that the program would then create,
// rename or write over.
//
// What the program records for a plant stays with the plant's folder; where that folder cannot
// be written (an installed plant in a folder of the administrator's), it goes to the plant's
// own folder in the user's data folder instead, so that nothing recorded is lost.
class PlantPath {
public:
    // plantFolder + value (backslashes read as '/', names matched without regard to case against
    // what exists) when it stays inside the folder: empty when the value is empty, absolute, has
    // a drive, a ".." or names the folder itself, or when a link on the way (the file itself
    // included) leads out of the folder or nowhere.
    static QString inside(const QString& plantFolder, const QString& value);
    // path (as inside() gave it) with a link at its end replaced by the name, in the folder, of the
    // file it leads to; empty when that lies outside now. The stores open their files without
    // following links, so that one swapped in after the check is refused.
    static QString withoutFinalLink(const QString& plantFolder, const QString& path);
    // Where a file that the program records for the plant goes: path (inside the plant's folder,
    // as inside() gave it) when it can be written there, else the same relative name in the
    // plant's folder of the user's data folder, whose subfolders are then created.
    static QString recordingLocation(const QString& plantFile, const QString& path);
    // name (a file, or a folder ending in '/') in the plant's folder of the user's data folder,
    // whose folders are then created.
    static QString userLocation(const QString& plantFile, const QString& name);
    // Whether a path that recordingLocation gave lies outside the plant's own folder.
    static bool isElsewhere(const QString& plantFile, const QString& path);
    // The subfolder of the user's data folder for the plant: "plants/<name>-<8 hex digits>/",
    // the digits from the plant file's full path, so that two plants of the same name stay apart.
    static QString userSubfolder(const QString& plantFile);
};

} // namespace nb
