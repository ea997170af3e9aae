// The registry file reader over any file: parsed, written back, read again; every key and value
// is visited, and a value set in the document must survive a write and a read.
#include "FuzzCheck.h"
#include "FuzzSupport.h"
#include "RegDocument.h"

using namespace nb;

namespace {

int visit(const RegDocument& doc, const RegNode& node, QStringList& path, int budget)
{
    for (const RegItem& item : node.items) {
        if (item.kind == RegItem::Kind::Value) {
            item.value.text();
            item.value.dword();
            item.value.ansiSize();
            doc.formatValue(item.value);
        }
    }
    for (const auto& child : node.children) {
        if (--budget <= 0)
            return 0;
        path << child->name;
        NB_FUZZ_CHECK(doc.node(path) == child.get());
        doc.key(path);
        doc.hides(path);
        budget = visit(doc, *child, path, budget);
        path.removeLast();
    }
    return budget;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::initOnce();
    fuzz::FuzzInput in(data, size);
    const uint8_t steer = in.byte();
    const QByteArray bytes = in.rest();
    const RegHive hive = (steer & 1) ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;

    RegDocument doc = RegDocument::parse(bytes, hive);
    QStringList path;
    visit(doc, doc.root(), path, 2000);

    // Written back and read again, the file must settle: a deleted key's blank line is written
    // afresh, so a file that ends without a line break may gain one line end on the first round.
    const QByteArray once = doc.serialize();
    const QByteArray twice = RegDocument::parse(once, hive).serialize();
    const QByteArray thrice = RegDocument::parse(twice, hive).serialize();
    fuzz::checkSameBytes(twice, thrice, "file written twice and three times");

    // A value set into the document, on a key path made from the file's own first key.
    QStringList target = {QStringLiteral("Software"), QStringLiteral("Fuzz")};
    if (!doc.root().children.empty() && (steer & 2))
        target = {doc.root().children.front()->name, QStringLiteral("Fuzz")};
    const RegValue value = (steer & 4) ? RegValue::fromDWord(QStringLiteral("N"), 0x1234abcd)
                                       : RegValue::fromString(QStringLiteral("T"), QStringLiteral("a \"b\" \\ c"));
    doc.setValue(target, value);
    RegDocument back = RegDocument::parse(doc.serialize(), hive);
    const RegNode* key = back.key(target);
    // Under a plain key path the value must come back. A key name taken from a damaged file
    // need not survive a rewrite, so under such a name only a key that is found is checked.
    if (target.front() == QStringLiteral("Software") || key) {
        NB_FUZZ_CHECK(key != nullptr);
        const RegItem* item = key->item(value.name);
        NB_FUZZ_CHECK(item && item->kind == RegItem::Kind::Value && item->value == value);
    }

    doc.removeValue(target, value.name, (steer & 8) != 0);
    doc.removeKey(target, (steer & 16) != 0);
    doc.serialize();
    return 0;
}
