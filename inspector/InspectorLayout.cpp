// The text inspector's layout and its writer.
#include "inspector/InspectorLayout.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <sstream>

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/reflect/TypeRegistry.h"
#include "inspector/Fennick.h"
#include "inspector/FennickAttributes.h"

namespace Vintrel::Fennick::Editor {
namespace {

using namespace FennickAttributes;
using Core::Fennick;

// Turns one component into rows of styled spans, and those rows into terminal text. Inspect takes
// each component of an object through LayOut, which runs a Layout over the type's fields in order,
// and hands the rows to Write. Layout's main state is a stack of open groups: the sum of their
// columns indents an emitted row, and an open horizontal group diverts spans into one pending row
// until the outermost such group closes. Values and conditions both go through Saved, so a
// condition compares the same JSON that is displayed.
constexpr float kRowPixels = 18;
constexpr int kStepColumns = 2;
constexpr std::size_t kLineWidth = 40;

class ReferencePaths : public engine::SaveContext {
 public:
  // The object is dereferenced for its path, so a field's save must call this only for a reference
  // that is set.
  std::string ReferenceTo(const engine::SceneObject* object) override { return "@" + object->path(); }
};

nlohmann::json Saved(const engine::Component& component, const engine::FieldInfo& field) {
  ReferencePaths context;
  return field.save(component, context);
}

// A string is returned bare because dump would add quotes and escapes; other values are shown as
// compact JSON, such as [1,2].
std::string ValueText(const nlohmann::json& value) {
  if (value.is_null()) return "(none)";
  if (value.is_string()) return value.get<std::string>();
  return value.dump();
}

// Rounds up, so a positive space gives at least one row: 18 gives 1 and 19 gives 2.
int BlankRows(float pixels) { return pixels > 0 ? static_cast<int>(std::ceil(pixels / kRowPixels)) : 0; }

// Whether the condition on `variableName` holds; none when the type has no such field.
std::optional<bool> Holds(const engine::Component& component, const std::string& variableName,
                          const nlohmann::json& value) {
  const auto* info = engine::TypeRegistry::Global().Of(component);
  const auto* field = info ? info->FindField(variableName) : nullptr;
  if (!field) {
    engine::Log::Error("inspector: " + component.TypeName() + " has no field '" + variableName +
                       "' for a condition to read");
    // No value is distinct from false: FieldShows tests for == false and == true, so an unknown
    // field name hides nothing under either kind of condition.
    return std::nullopt;
  }
  return Saved(component, *field) == value;
}

enum class Group { FoldOut, Horizontal, Indent };

// Good for one Run, which moves the rows out at its end. It holds references to the component and
// its description, so both must outlive it.
class Layout {
 public:
  Layout(const engine::Component& component, const engine::TypeInfo& info) : component_(component), info_(info) {
    for (const auto& field : info.fields) labelWidth_ = std::max(labelWidth_, field.name.size());
  }

  std::vector<Row> Run() {
    rows_.push_back({{info_.name, std::nullopt, std::nullopt, engine::FontStyle::Bold}});
    // Groups still open after the last field are closed before the rows are returned; for a
    // horizontal group that is what emits its gathered cells.
    for (const auto& field : info_.fields) Field(field);
    while (!groups_.empty()) Close();
    return std::move(rows_);
  }

 private:
  struct Open {
    Group group;
    int columns;
  };

  void Field(const engine::FieldInfo& field) {
    const auto& attrs = field.attributes;
    // The ends have a pass of their own, so a field that carries both an end and a beginning
    // leaves the old group before opening the new one, however its attributes are ordered.
    for (const auto& attr : attrs) {
      if (dynamic_cast<const LayoutFoldOutEndAttribute*>(attr.get())) CloseUpTo(Group::FoldOut);
      else if (dynamic_cast<const LayoutHorizontalEndAttribute*>(attr.get())) CloseUpTo(Group::Horizontal);
      else if (dynamic_cast<const LayoutIndentEndAttribute*>(attr.get())) CloseUpTo(Group::Indent);
    }
    for (const auto& attr : attrs) {
      if (const auto* space = dynamic_cast<const LayoutVerticalSpaceAttribute*>(attr.get())) {
        Blank(BlankRows(space->height()));
      } else if (const auto* fold = dynamic_cast<const LayoutFoldOutBeginAttribute*>(attr.get())) {
        // The title is emitted before the group is pushed, so it stands at the outer indent and
        // only what follows moves in by two columns.
        Emit({{"v " + fold->displayName(), std::nullopt, std::nullopt, engine::FontStyle::Bold}});
        groups_.push_back({Group::FoldOut, kStepColumns});
      } else if (dynamic_cast<const LayoutHorizontalBeginAttribute*>(attr.get())) {
        // A horizontal group inside another joins the row being gathered, so its cells must not be
        // dropped.
        if (!InRow()) cells_.clear();
        groups_.push_back({Group::Horizontal, 0});
      } else if (const auto* indent = dynamic_cast<const LayoutIndentBeginAttribute*>(attr.get())) {
        groups_.push_back({Group::Indent, indent->indentLevel() * kStepColumns});
      }
    }
    // Returning before the groups were handled would let a hidden field swallow a beginning or an
    // end and put later fields in the wrong group.
    if (!FieldShows(component_, field)) return;
    for (const auto& attr : attrs) {
      if (const auto* title = dynamic_cast<const DrawTitleAttribute*>(attr.get())) Title(*title);
      else if (const auto* line = dynamic_cast<const DrawLineAttribute*>(attr.get())) Line(*line);
      else if (const auto* space = dynamic_cast<const DrawSpaceAttribute*>(attr.get())) Blank(BlankRows(space->height));
    }
    if (const auto* button = Fennick::Attributes::ReturnAttributeFromAttributes<MakeFieldButtonAttribute>(attrs)) {
      Padding(MakeFieldButtonAttribute::verticalPadding);
      Emit({{"[ " + button->displayName() + " ]", button->textColor(), button->buttonColor()}});
      return;
    }
    Value(field);
  }

  void Title(const DrawTitleAttribute& title) {
    Padding(DrawTitleAttribute::verticalPadding);
    std::string text = title.text();
    // Text has no font sizes, so large becomes capitals and small gets a '-' underline instead of
    // '='. The lambda takes unsigned char because toupper is undefined for most negative values.
    if (title.titleSize() == FennickEnums::TitleSize::large)
      std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    Emit({{text, title.color(), std::nullopt, title.fontStyle()}});
    // Inside a row the underline would become one more cell beside the title instead of a line
    // below it.
    if (title.underline() && !InRow()) {
      const char mark = title.titleSize() == FennickEnums::TitleSize::small ? '-' : '=';
      Emit({{std::string(text.size(), mark), title.color()}});
    }
  }

  void Line(const DrawLineAttribute& line) {
    Padding(DrawLineAttribute::verticalPadding);
    if (InRow()) Emit({{"|", line.color()}});
    else Emit({{std::string(kLineWidth, line.lineHeight() < 2 ? '-' : '='), line.color()}});
  }

  // Picks one of four forms: a cell, a multi-line block, a list of elements, or a label and value
  // on one line. The row test comes first, so inside a row even an array is written whole in its
  // cell.
  void Value(const engine::FieldInfo& field) {
    const auto& attrs = field.attributes;
    const auto saved = Saved(component_, field);
    const auto* display = Fennick::Attributes::ReturnAttributeFromAttributes<DisplayFieldOnlyAttribute>(attrs);
    const std::optional<engine::Color> colour = display ? std::optional<engine::Color>(display->color()) : std::nullopt;
    const auto* array = Fennick::Attributes::ReturnAttributeFromAttributes<Array>(attrs);
    const std::string label = array ? array->headerName() : field.name;
    if (InRow()) {
      Emit({{label + " "}, {ValueText(saved), colour}});
      return;
    }
    const bool multiLine =
        Fennick::Attributes::DoAttributesContainThisAttributeType(attrs, typeid(engine::MultiLineAttribute));
    if (multiLine) {
      Emit({{label}});
      std::istringstream lines(saved.is_string() ? saved.get<std::string>() : "");
      bool any = false;
      for (std::string line; std::getline(lines, line); any = true) Emit({{"  | "}, {line, colour}});
      // getline yields nothing for an empty string, so this lone bar marks a text without lines.
      if (!any) Emit({{"  |"}});
      return;
    }
    // An array that starts with a number and has no Array attribute stays on one line, such as
    // [1,2,3]. The empty test must precede saved[0], which needs an element to read.
    if (saved.is_array() && (array || saved.empty() || !saved[0].is_number())) {
      Emit({{label}});
      const std::string element = array ? array->elementsName() : "Element";
      for (std::size_t i = 0; i < saved.size(); ++i)
        Emit({{"  " + element + " " + std::to_string(i) + "  "}, {ValueText(saved[i]), colour}});
      return;
    }
    // Aligns values two columns past the longest field name. With labelWidth_ 9, a label of 4 gets
    // 7 spaces and its value starts 11 columns in; a longer header name still gets 2, because min
    // keeps the unsigned subtraction from wrapping.
    Emit({{label + std::string(labelWidth_ + 2 - std::min(labelWidth_, label.size()), ' ')},
          {ValueText(saved), colour}});
  }

  // Searches the whole stack, since a fold-out or indent opened inside a row still belongs to that
  // row.
  bool InRow() const {
    return std::any_of(groups_.begin(), groups_.end(), [](const Open& o) { return o.group == Group::Horizontal; });
  }

  int Indent() const {
    int columns = 0;
    for (const auto& o : groups_) columns += o.columns;
    return columns;
  }

  // Outside a row the indent is added as a span of its own, even at width 0, so an emitted row is
  // never an empty vector. Padding relies on that to tell it from a blank row.
  void Emit(Row row) {
    if (InRow()) {
      // The gap separates calls, not spans, so a label and its value stay together in one cell.
      if (!cells_.empty()) cells_.push_back({"   "});
      for (auto& span : row) cells_.push_back(std::move(span));
      return;
    }
    row.insert(row.begin(), Span{std::string(static_cast<std::size_t>(Indent()), ' ')});
    rows_.push_back(std::move(row));
  }

  // Blank rows; none inside a row.
  void Blank(int count) {
    if (InRow()) return;
    for (int i = 0; i < count; ++i) rows_.push_back({});
  }

  // One blank row above a decoration, unless one is there already.
  void Padding(float pixels) {
    // The size only matters as positive or not: paddings of 2 and 4 both give one row.
    if (pixels > 0 && !InRow() && !rows_.empty() && !rows_.back().empty()) rows_.push_back({});
  }

  void Close() {
    const Open closed = groups_.back();
    groups_.pop_back();
    // Tested after the pop, so InRow tells whether an outer horizontal group remains; if one does,
    // the cells wait for it to close.
    if (closed.group == Group::Horizontal && !InRow() && !cells_.empty()) {
      Emit(std::move(cells_));
      cells_.clear();
    }
  }

  // Closes the innermost group of `group` and whatever it holds; an end with nothing of its kind
  // open changes nothing.
  void CloseUpTo(Group group) {
    // Without this check the loop below would pop unrelated groups and then call back() on an
    // empty stack. With a fold-out holding an indent, a fold-out end closes both, an indent end
    // just the indent.
    const bool open = std::any_of(groups_.begin(), groups_.end(), [group](const Open& o) { return o.group == group; });
    if (!open) return;
    while (groups_.back().group != group) Close();
    Close();
  }

  const engine::Component& component_;
  const engine::TypeInfo& info_;
  std::size_t labelWidth_ = 0;
  std::vector<Open> groups_;
  Row cells_;
  std::vector<Row> rows_;
};

// Clamps before scaling, so components outside 0 to 1 stay within 0 to 255; 0.5 gives 128.
int Channel(float v) { return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); }

std::string Rgb(const engine::Color& c) {
  return std::to_string(Channel(c.r)) + ";" + std::to_string(Channel(c.g)) + ";" + std::to_string(Channel(c.b));
}

}  // namespace

// Any one reason to hide is enough, so a field with both a show and a hide condition must pass
// both.
bool FieldShows(const engine::Component& component, const engine::FieldInfo& field) {
  const auto& attrs = field.attributes;
  if (Fennick::Attributes::DoAttributesContainUsingHideInInspector(attrs) ||
      Fennick::Attributes::DoAttributesContainThisAttributeType(attrs, typeid(HideFieldOnlyAttribute)))
    return false;
  if (const auto* show = Fennick::Attributes::ReturnAttributeFromAttributes<ShowFieldIfAttribute>(attrs))
    if (Holds(component, show->variableName(), show->value()) == false) return false;
  if (const auto* hide = Fennick::Attributes::ReturnAttributeFromAttributes<HideFieldIfAttribute>(attrs))
    if (Holds(component, hide->variableName(), hide->value()) == true) return false;
  return true;
}

std::vector<Row> LayOut(const engine::Component& component) {
  const auto* info = engine::TypeRegistry::Global().Of(component);
  if (!info) return {{{component.TypeName() + " (not described)"}}};
  return Layout(component, *info).Run();
}

std::string Write(const std::vector<Row>& rows, bool colours) {
  std::string out;
  for (const auto& row : rows) {
    std::string line;
    for (const auto& span : row) {
      // Each code brings its own leading semicolon: bold in pure red gives ;1;38;2;255;0;0, and
      // substr(1) drops the first one.
      std::string codes;
      if (colours) {
        if (span.style == engine::FontStyle::Bold || span.style == engine::FontStyle::BoldAndItalic) codes += ";1";
        if (span.style == engine::FontStyle::Italic || span.style == engine::FontStyle::BoldAndItalic) codes += ";3";
        if (span.foreground) codes += ";38;2;" + Rgb(*span.foreground);
        if (span.background) codes += ";48;2;" + Rgb(*span.background);
      }
      if (codes.empty() || span.text.empty()) line += span.text;
      else line += "\x1b[" + codes.substr(1) + "m" + span.text + "\x1b[0m";
    }
    // For a line of spaces find_last_not_of returns npos, and npos + 1 wraps to 0, so the whole
    // line is erased. Trailing spaces in a styled span stay, because its reset code ends the line.
    line.erase(line.find_last_not_of(' ') + 1);
    out += line + "\n";
  }
  return out;
}

std::string Inspect(const engine::SceneObject& object, bool colours) {
  std::string out;
  for (const auto& component : object.components()) {
    if (!out.empty()) out += "\n";
    out += Write(LayOut(*component), colours);
  }
  return out;
}

}  // namespace Vintrel::Fennick::Editor
