#pragma once
#include "tree/BaseNode.h"
#include "tree/BaseNodeEnum.h"
#include "visual/BasePicture.h"
#include "visual/VisualEnum.h"

#include <memory>

namespace nb {

class CBaseEnum;
class CBaseValue;
class CVisualWndBase;
struct VisualLoadContext;

// A page of the plant: a background picture with window items (type 0, the visualization
// view), or a list of values (type 1, the sensor view). The device-file reader creates a page
// for each ";&VIEW" number, adds its window items (AddItem) and plain values (AddValue); the
// plant keeps it in its page map. The plant file then gives it its name, bitmap, level, type
// and parent: the INI reader through LoadCfg, the version-2 reader through the setters. The
// page owns its items and values.
class CBaseView : public CBaseNode {
    NB_DECLARE_SERIAL(CBaseView)
public:
    static constexpr int maxNameLength = 9999;
    static constexpr int maxParentLength = 259;
    static constexpr int maxPathLength = 259;
    enum ViewType : int { VIEW_TYPE_PAGE = 0, VIEW_TYPE_VALUES = 1 };

    CBaseView();
    explicit CBaseView(uint16_t number);
    ~CBaseView() override;

    // The node part, the picture, the window items, the values, the parent.
    void Serialize(CArchive& ar) override;

    // 0: the window items; 1: the values; any other: nullptr.
    CBaseEnum* GetItemList(int which);
    // Resets the picture, deletes every value and window item.
    void Clear();
    // Reads the section "VIEW<number>" of the plant file: NAME, BITMAPFILE (its %NAME%
    // expanded; only when that succeeds are the file and BITMAP X-POS, Y-POS (0), WIDTH and HEIGHT
    // (-1) taken), LEVEL and TYPE (0), PARENT (empty).
    void LoadCfg(const VisualLoadContext& context);

    // Takes the item; answers it.
    CVisualWndBase* AddItem(std::unique_ptr<CVisualWndBase> item);
    CBaseValue* AddValue(std::unique_ptr<CBaseValue> value);

    CVisualEnum& GetItems() { return m_items; }
    const CVisualEnum& GetItems() const { return m_items; }
    CBaseNodeEnum& GetValues() { return m_values; }
    const CBaseNodeEnum& GetValues() const { return m_values; }
    CBasePicture& GetPicture() { return m_picture; }
    const CBasePicture& GetPicture() const { return m_picture; }

    uint16_t GetNumber() const { return m_number; }
    void SetNumber(uint16_t number) { m_number = number; }
    int GetLevel() const { return m_level; }
    void SetLevel(int level) { m_level = level; }
    int GetType() const { return m_type; }
    void SetType(int type) { m_type = type; }
    const QString& GetParent() const { return m_parent; }
    void SetParent(const QString& parent) { m_parent = parent; }

private:
    QString m_parent;
    CBasePicture m_picture;
    CVisualEnum m_items;
    CBaseNodeEnum m_values;
    uint16_t m_number = 0;
    int32_t m_level = -1;
    int32_t m_type = -1;
};

} // namespace nb
