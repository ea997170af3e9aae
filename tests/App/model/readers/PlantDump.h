/*
 * Walks a CBasePlant from the top down and appends one indented line for each object to m_lines,
 * which of() joins into the returned text. plant() writes the plant line and its non-zero options.
 * It then goes through each machine and its tools through tool(), and then through the pages,
 * whose window items go through window(). value() formats every value line, whether it is reached
 * from a list, the remote control or a value window. Record offsets and views are copied into
 * std::map first, so their lines come out ordered by id and by page number whatever order their
 * own containers use. Each call of of() works on a new instance, so no lines carry over from one
 * plant to the next.
 */
#pragma once
// A plant as text, one object per line with its fields, for comparing loaded plants with
// committed golden text: machines, devices with their values, record maps and event templates,
// the option words, the pages with their values and window items.
#include "events/EvMemTemplates.h"
#include "options/OptionSet.h"
#include "tree/BaseEngine.h"
#include "tree/BasePlant.h"
#include "tree/BaseTool.h"
#include "values/BaseValue.h"
#include "values/BaseValueArray.h"
#include "visual/BaseVValueFehler.h"
#include "visual/BaseView.h"
#include "visual/VisualWndBitmap.h"
#include "visual/VisualWndBitmapList.h"
#include "visual/VisualWndButtonErrorList.h"
#include "visual/VisualWndButtonOpenView.h"
#include "visual/VisualWndValue.h"

#include <QString>
#include <QStringList>

#include <map>

namespace nb::test {

class PlantDump {
public:
    // join puts no newline after the last line, so one is appended: the lines "a" and "b" give
    // "a\nb\n", which ends like a text file.
    static QString of(const CBasePlant& plant)
    {
        PlantDump dump;
        dump.plant(plant);
        return dump.m_lines.join(u'\n') + u'\n';
    }

private:
    // Two spaces per indent level: indent 3 puts six spaces before the text.
    void line(int indent, const QString& text) { m_lines << QString(indent * 2, u' ') + text; }

    // A picture "x.bmp" at 10,20 that is 32 wide and 16 high gives 'x.bmp' 10,20 32x16.
    static QString picture(const CBasePicture& p)
    {
        return QStringLiteral("'%1' %2,%3 %4x%5").arg(p.GetFileName()).arg(p.GetX()).arg(p.GetY()).arg(p.GetWidth()).arg(p.GetHeight());
    }

    // A null value still prints a line, "(none)", so a list that holds a missing or non-value
    // entry keeps one line per entry. The unit is added only when it is non-empty, and the alarm
    // number and masks only for CBaseVValueFehler values, so plain values keep a short line.
    void value(int indent, const CBaseValue* v)
    {
        if (!v) {
            line(indent, QStringLiteral("(none)"));
            return;
        }
        QString text = QStringLiteral("%1 id=%2 code=%3 flags=%4 mode=%5 name='%6'")
                           .arg(QLatin1String(v->GetRuntimeClass()->ClassName()))
                           .arg(v->GetId())
                           .arg(v->GetDefinitionCode())
                           .arg(v->GetFlags())
                           .arg(v->GetWriteMode())
                           .arg(v->GetName());
        if (!v->GetUnitText().isEmpty())
            text += QStringLiteral(" unit='%1'").arg(v->GetUnitText());
        if (const auto* fault = dynamic_cast<const CBaseVValueFehler*>(v))
            text += QStringLiteral(" alarm=%1 bits=%2 group=%3")
                        .arg(fault->GetAlarmNumber())
                        .arg(fault->GetAlarmBitMask())
                        .arg(fault->GetAlarmGroupMask());
        line(indent, text);
    }

    // The type checks below are separate ifs, not else-ifs, so a window class that derives from
    // more than one of these types gets every matching suffix on its one line.
    void window(int indent, const CObject* item)
    {
        const auto* w = dynamic_cast<const CVisualWndBase*>(item);
        if (!w) {
            line(indent, QStringLiteral("(not a window)"));
            return;
        }
        QString text = QStringLiteral("%1 %2,%3 %4x%5")
                           .arg(QLatin1String(w->GetRuntimeClass()->ClassName()))
                           .arg(w->GetX())
                           .arg(w->GetY())
                           .arg(w->GetWidth())
                           .arg(w->GetHeight());
        if (const auto* open = dynamic_cast<const CVisualWndButtonOpenView*>(w))
            text += QStringLiteral(" page=%1 caption='%2'").arg(open->GetPage()).arg(open->GetCaption());
        if (const auto* alarms = dynamic_cast<const CVisualWndButtonErrorList*>(w))
            text += QStringLiteral(" captions='%1'/'%2' mask=%3")
                        .arg(alarms->GetCaptionNoAlarm(), alarms->GetCaptionAlarm())
                        .arg(alarms->GetMask());
        if (const auto* bitmap = dynamic_cast<const CVisualWndBitmap*>(w))
            text += QStringLiteral(" A=%1 B=%2").arg(picture(bitmap->GetPictureA()), picture(bitmap->GetPictureB()));
        if (const auto* list = dynamic_cast<const CVisualWndBitmapList*>(w)) {
            text += QStringLiteral(" default=%1").arg(picture(list->GetDefaultPicture()));
            // List pictures are numbered from 0 in list order and come after the default picture.
            for (int i = 0; i < list->GetPictureCount(); ++i)
                text += QStringLiteral(" [%1]=%2").arg(i).arg(picture(list->GetPicture(i)));
        }
        // The cast is kept because it is tested twice: once for the widths on the window's line,
        // and again after that line is written, so the window's value follows it one level deeper.
        const auto* valueWindow = dynamic_cast<const CVisualWndValue*>(w);
        if (valueWindow)
            text += QStringLiteral(" value=%1 unit=%2").arg(valueWindow->GetValueWidth()).arg(valueWindow->GetUnitWidth());
        line(indent, text);
        if (valueWindow)
            value(indent + 1, valueWindow->GetValue());
    }

    // An empty enumeration prints nothing, not even its title, so a tool without fault values, for
    // example, adds no line for them. An entry that is not a CBaseValue reaches value() as null
    // and prints "(none)".
    void list(int indent, const QString& title, const CBaseNodeEnum& values)
    {
        if (values.GetCount() == 0)
            return;
        line(indent, title);
        for (int i = 0; i < values.GetCount(); ++i)
            value(indent + 1, dynamic_cast<const CBaseValue*>(values.GetAt(i)));
    }

    void tool(int indent, const CBaseTool& t)
    {
        // A tool without a status block prints -1 for both the block's id and its flags.
        const CBaseValueArray* block = t.GetStatusBlock();
        line(indent, QStringLiteral("tool '%1' device=%2 status=%3 flags=%4")
                         .arg(t.GetName())
                         .arg(t.GetDeviceNr())
                         .arg(block ? block->GetId() : -1)
                         .arg(block ? block->GetFlags() : -1));
        list(indent + 1, QStringLiteral("parameters"), t.GetParameters());
        list(indent + 1, QStringLiteral("text lists"), t.GetExtraParameters());
        // Only the mapped values of the remote-control entries are printed, in the container's own
        // iteration order; their keys are not printed.
        if (!t.GetRemoteControl().IsEmpty()) {
            line(indent + 1, QStringLiteral("remote control"));
            for (const auto& entry : t.GetRemoteControl())
                value(indent + 2, entry.second);
        }
        list(indent + 1, QStringLiteral("fault values"), t.GetFaultValues());
        list(indent + 1, QStringLiteral("recorded values"), t.GetRecordedValues());
        // Each record offset is printed as id@offset x width, in ascending id order. The width is
        // 0 when the width map has no entry for the id, so id 42 at offset 1 with width 2 gives "
        // 42@1x2".
        if (t.GetRecordWords() > 0) {
            QString maps = QStringLiteral("record words=%1").arg(t.GetRecordWords());
            std::map<int, int> offsets;
            for (const auto& entry : t.GetRecordOffsets())
                offsets[entry.first] = entry.second;
            for (const auto& [id, offset] : offsets) {
                const uint16_t* width = t.GetRecordWidths().Find(uint16_t(id));
                maps += QStringLiteral(" %1@%2x%3").arg(id).arg(offset).arg(width ? *width : 0);
            }
            line(indent + 1, maps);
        }
        // The template line appears only when templates exist and hold at least one template.
        if (const CEvMemTemplates* templates = t.GetEventTemplates(); templates && templates->GetCount() > 0)
            line(indent + 1, QStringLiteral("event templates=%1 first id=%2 entries=%3")
                                 .arg(templates->GetCount())
                                 .arg(templates->GetFirstEventId())
                                 .arg(templates->GetEntryCount()));
    }

    void plant(const CBasePlant& p)
    {
        line(0, QStringLiteral("plant '%1' default page=%2").arg(p.GetName()).arg(p.GetDefaultView()));
        if (const COptionSet* options = p.GetOptionSet()) {
            QString words = QStringLiteral("options");
            // Options are numbered from 1 to optionCount inclusive, and only the non-zero ones are
            // listed as n=value. A plant whose options are all zero prints just "options
            // definitions=N".
            for (int n = 1; n <= COptionSet::optionCount; ++n) {
                if (options->GetOption(n) != 0)
                    words += QStringLiteral(" %1=%2").arg(n).arg(options->GetOption(n));
            }
            line(1, words + QStringLiteral(" definitions=%1").arg(options->GetDefinitionCount()));
        }
        // Machines print in engine order, each followed at indent 2 by its own tools. The "all
        // tools" line that follows gives only a count, of the plant's own tool list.
        for (int m = 0; m < p.GetEngines().GetCount(); ++m) {
            const CBaseEngine* engine = p.GetEngines().GetEngine(m);
            line(1, QStringLiteral("machine %1 '%2'").arg(engine->GetSectionName(), engine->GetName()));
            for (int t = 0; t < engine->GetTools().GetCount(); ++t)
                tool(2, *engine->GetTools().GetTool(t));
        }
        line(1, QStringLiteral("all tools=%1").arg(p.GetTools().GetCount()));
        // A view entry that is not a CBaseView is kept as null, so its page number still prints,
        // as "(not a page)".
        std::map<int, const CBaseView*> pages;
        for (const auto& entry : p.GetViews())
            pages[entry.first] = dynamic_cast<const CBaseView*>(entry.second);
        for (const auto& [number, view] : pages) {
            if (!view) {
                line(1, QStringLiteral("page %1 (not a page)").arg(number));
                continue;
            }
            line(1, QStringLiteral("page %1 '%2' level=%3 type=%4 parent='%5' picture=%6")
                        .arg(number)
                        .arg(view->GetName())
                        .arg(view->GetLevel())
                        .arg(view->GetType())
                        .arg(view->GetParent(), picture(view->GetPicture())));
            list(2, QStringLiteral("values"), view->GetValues());
            // The "items" title appears only for pages that have window items, and each item goes
            // one level deeper.
            if (view->GetItems().GetCount() > 0) {
                line(2, QStringLiteral("items"));
                for (const CObject* item : view->GetItems())
                    window(3, item);
            }
        }
    }

    // The already indented output lines, in order; line() is the only function that adds to them.
    QStringList m_lines;
};

} // namespace nb::test
