/*
 * Presents the columns of an item's form as client column objects. ColumnCollection counts the
 * form's columns and builds a ColumnObject for a 1-based index, seeding it with the value the
 * collection holds for that column. A ColumnObject reads through the item's pending edits and
 * falls back to that held value. It writes by normalizing the new value for the column's kind and
 * recording it on the item as an edit together with a validity flag. Value, SetValue, IsValid,
 * Count and Item first ask item_->Hit for a result, and their exceptions leave through
 * RethrowAsDmError with the library's name.
 */
#include "dmsim/column_objects.h"

#include <cmath>
#include <cstdlib>

#include "dmclient/dm_error.h"
#include "dmsim/date_text.h"
#include "dmsim/dm_errors.h"
#include "dmsim/fault_ops.h"
#include "dmsim/library_db.h"
#include "dmsim/lookup_values.h"
#include "dmsim/site_spec.h"

namespace dmsim {

namespace {

class ColumnObject : public dm::IDmColumn {
public:
    // The value passed in is the column's value as the collection held it; edits recorded later on
    // the item take precedence over it in Value.
    ColumnObject(ItemPtr item, const FormColumn& column, dm::Variant value)
        : item_(std::move(item)), column_(column), fetched_(std::move(value)) {}

    std::string Name() override { return column_.name; }

    // A pending edit, found by the upper-cased column name, wins over the fetched value. Edits
    // live on the shared item, so a value set through another ColumnObject for the same column on
    // the same item is seen here too.
    dm::Variant Value() override try {
        if (auto f = item_->Hit(op::kColumnValue, column_.name)) return f->Value();
        auto edit = item_->Edits().find(ToUpper(column_.name));
        return edit != item_->Edits().end() ? edit->second.value : fetched_;
    } catch (...) {
        RethrowAsDmError(kObjectsSource, item_->Library().name);
    }

    // A result from Hit skips the store entirely. Otherwise read-only columns are refused, and the
    // normalized value is stored even when its lookup does not resolve; only the validity flag
    // records that, for IsValid to report. Blank values always count as valid.
    void SetValue(const dm::Variant& value) override try {
        if (item_->Hit(op::kColumnSetValue, column_.name)) return;
        if (column_.readOnly) Refuse(kErrColumnReadOnly, "The column " + column_.name + " is read-only.");
        dm::Variant stored = Normalize(value);
        item_->SetEdit(column_, stored, stored.IsBlank() || Valid(stored.ToText()));
    } catch (...) {
        RethrowAsDmError(kObjectsSource, item_->Library().name);
    }

    int32_t DataType() override { return column_.DataType(); }
    dm::Variant ReadOnly() override { return column_.readOnly; }

    // A column with no pending edit reports valid; an edited column reports the flag SetValue
    // stored with it.
    dm::Variant IsValid() override try {
        if (auto f = item_->Hit(op::kColumnIsValid, column_.name)) return f->Value();
        auto edit = item_->Edits().find(ToUpper(column_.name));
        return edit == item_->Edits().end() || edit->second.valid;
    } catch (...) {
        RethrowAsDmError(kObjectsSource, item_->Library().name);
    }

private:
    [[noreturn]] static void Refuse(int32_t number, const std::string& text) {
        throw dm::DmError(number, kObjectsSource, text);
    }

    // Blank input stays blank for every kind. Numbers become int32 rounded half away from zero by
    // llround, so 2.5 gives 3 and -2.5 gives -3; non-finite values and magnitudes above 2147483647
    // are refused. Dates are reparsed with the default settings and stored in FormatDateTime's
    // yyyy-mm-dd layout. Text keeps its characters but must fit Width().
    dm::Variant Normalize(const dm::Variant& value) const {
        if (value.IsBlank()) return dm::Variant();
        switch (column_.kind) {
            case ColumnKind::Number: {
                if (value.kind() == dm::Variant::Kind::Text) {
                    std::string t = value.ToText();
                    char* end = nullptr;
                    std::strtod(t.c_str(), &end);
                    if (end == t.c_str()) Refuse(kErrBadColumnValue, "'" + t + "' is not a number for " + column_.name + ".");
                }
                double d = value.ToDouble();
                if (!std::isfinite(d) || std::fabs(d) > 2147483647.0) {
                    Refuse(kErrBadColumnValue, "The number is out of range for " + column_.name + ".");
                }
                return static_cast<int32_t>(std::llround(d));
            }
            case ColumnKind::Date: {
                auto date = ParseDateTime(value.ToText());
                if (!date) Refuse(kErrBadColumnValue, "'" + value.ToText() + "' is not a date for " + column_.name + ".");
                return FormatDateTime(*date);
            }
            case ColumnKind::Text: break;
        }
        std::string text = value.ToText();
        const int32_t width = Width();
        if (width > 0 && text.size() > static_cast<size_t>(width)) {
            Refuse(kErrBadColumnValue, "The value is longer than " + std::to_string(width) + " characters for " +
                                           column_.name + ".");
        }
        return text;
    }

    // The column's width on the library's forms.
    int32_t Width() const {
        // A width the library lists under the upper-cased column name replaces the form column's
        // own. Zero or less means Normalize checks no length.
        const auto& narrower = item_->Library().columnWidths;
        auto it = narrower.find(ToUpper(column_.name));
        return it == narrower.end() ? column_.width : it->second;
    }

    // Whether a lookup id resolves to an enabled row (other columns are
    // always valid).
    bool Valid(const std::string& id) const {
        if (column_.lookup == Lookup::None) return true;
        LibraryDb& db = item_->Db();
        // Lookups other than matters resolve the id on its own.
        if (column_.lookup != Lookup::Matter) return ResolveLookup(db, column_.lookup, id).has_value();
        // A matter resolves within the client named by the item's CLIENT_ID value; a blank or
        // missing CLIENT_ID leaves the client empty.
        std::optional<int64_t> client;
        auto values = item_->ColumnValues();
        if (auto c = values.find("CLIENT_ID"); c != values.end() && !c->second.IsBlank()) {
            client = ResolveLookup(db, Lookup::Client, c->second.ToText());
        }
        return ResolveLookup(db, Lookup::Matter, id, client).has_value();
    }

    ItemPtr item_;
    // Refers into the form's column list, so that list must outlive this object.
    const FormColumn& column_;
    dm::Variant fetched_;
};

}  // namespace

// A Hit result replaces the form's real column count.
int32_t ColumnCollection::Count() try {
    if (auto f = item_->Hit(op::kColumnsCount)) return f->Number();
    return static_cast<int32_t>(item_->GetForm().columns.size());
} catch (...) {
    RethrowAsDmError(kObjectsSource, item_->Library().name);
}

// Indices run from 1, so with three columns Item(3) is the last, and Item(0) or Item(4) throws
// kErrBadIndex. A Hit result after the index check makes the call return null. The seed value is
// looked up by upper-cased name and is blank when values_ has none.
dm::ColumnPtr ColumnCollection::Item(int32_t index) try {
    const auto& columns = item_->GetForm().columns;
    if (index < 1 || static_cast<size_t>(index) > columns.size()) {
        throw dm::DmError(kErrBadIndex, kObjectsSource, "Invalid index " + std::to_string(index) + ".");
    }
    const FormColumn& column = columns[static_cast<size_t>(index) - 1];
    if (item_->Hit(op::kColumnsItem, column.name, index)) return nullptr;
    auto value = values_.find(ToUpper(column.name));
    return std::make_shared<ColumnObject>(item_, column, value == values_.end() ? dm::Variant() : value->second);
} catch (...) {
    RethrowAsDmError(kObjectsSource, item_->Library().name);
}

}  // namespace dmsim
