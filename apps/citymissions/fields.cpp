#include "fields.h"

#include <memory>

#include "fixture_components.h"
#include "json_text.h"
#include "platform/gameobject.h"

namespace cm::script {
namespace {

// Default values come from a default-constructed instance of the type, the
// same reference the scene loader uses for "not in the file".
class DefaultInstance {
 public:
  explicit DefaultInstance(const TypeInfo& type) {
    if (type.isComponent && type.create)
      component_.reset(type.create());
    else if (!type.isComponent && type.createRecord) {
      // Records have no deleter in their description: the few defaults made
      // here stay reachable until the program ends (the list is never freed).
      static auto* records = new std::vector<void*>;
      record_ = type.createRecord();
      records->push_back(record_);
    }
  }
  // The address `declaring`'s fields are read at; null when there is no instance.
  const void* owner(const TypeInfo& declaring) const {
    if (component_) return declaring.cast(component_.get());
    return record_;
  }

 private:
  std::unique_ptr<Component> component_;
  void* record_ = nullptr;
};

struct FieldRow {
  std::string name, type, def, notes;
};

std::vector<FieldRow> Rows(const TypeInfo& type) {
  DefaultInstance instance(type);
  std::vector<FieldRow> rows;
  for (auto& [declaring, f] : type.AllFields()) {
    FieldRow row{f->name, f->typeName, "", f->note};
    const void* owner = instance.owner(*declaring);
    if (f->readOnly) {
      // Properties may read the running scene: never evaluated here.
      row.def = "(read-only)";
    } else if (owner) {
      row.def = JsonText(f->write(owner));
    } else {
      row.def = "-";
    }
    if (declaring != &type)
      row.notes = (row.notes.empty() ? "" : row.notes + "; ") + "from " + declaring->name;
    rows.push_back(std::move(row));
  }
  return rows;
}

std::vector<FieldRow> StaticRows(const TypeInfo& type) {
  std::vector<FieldRow> rows;
  for (const FieldInfo& f : type.statics)
    rows.push_back({f.name, f.typeName, JsonText(f.write(nullptr)), f.note});
  return rows;
}

std::string MethodText(const MethodInfo& m) {
  if (m.isRoutine) return m.name + "() (timed sequence)";
  if (!m.args.empty()) {
    std::string list;
    for (ArgKind k : m.args) list += (list.empty() ? "" : ", ") + std::string(ArgKindName(k));
    return m.name + "(" + list + ")";
  }
  return m.name + "(" + (m.arg == ArgKind::None ? std::string() : ArgKindName(m.arg)) + ")";
}

std::string Cell(std::string s) {
  // Pipes would split a markdown table cell.
  std::string out;
  for (char c : s) out += c == '|' ? std::string("\\|") : std::string(1, c);
  return out.empty() ? std::string(" ") : out;
}

void MarkdownType(std::ostream& out, const TypeInfo& t) {
  out << "### " << t.name << "\n\n";
  std::string facts;
  if (t.base) facts += "Base: " + t.base->name + ".";
  if (t.isAbstract)
    facts += std::string(facts.empty() ? "" : " ") + "Abstract: scene files use a derived type.";
  if (!t.isComponent)
    facts += std::string(facts.empty() ? "" : " ") + "Record (a value inside fields).";
  if (!facts.empty()) out << facts << "\n\n";
  auto rows = Rows(t);
  if (rows.empty()) {
    out << "No fields.\n\n";
  } else {
    out << "| Field | Type | Default | Notes |\n|---|---|---|---|\n";
    for (const FieldRow& r : rows)
      out << "| `" << r.name << "` | `" << Cell(r.type) << "` | `" << Cell(r.def) << "` | "
          << Cell(r.notes) << " |\n";
    out << "\n";
  }
  auto statics = StaticRows(t);
  if (!statics.empty()) {
    out << "Shared fields (`" << t.name
        << "::name`):\n\n| Field | Type | Value at start | Notes |\n|---|---|---|---|\n";
    for (const FieldRow& r : statics)
      out << "| `" << r.name << "` | `" << Cell(r.type) << "` | `" << Cell(r.def) << "` | "
          << Cell(r.notes) << " |\n";
    out << "\n";
  }
  if (!t.methods.empty()) {
    out << "Methods:";
    for (size_t i = 0; i < t.methods.size(); ++i)
      out << (i ? ", " : " ") << "`" << MethodText(t.methods[i]) << "`";
    out << "\n\n";
  }
}

void TextType(std::ostream& out, const TypeInfo& t) {
  out << t.name;
  if (t.base) out << " : " << t.base->name;
  if (t.isAbstract) out << " (abstract)";
  if (!t.isComponent) out << " (record)";
  out << "\n";
  for (const FieldRow& r : Rows(t)) {
    out << "  " << r.name << " : " << r.type << " = " << r.def;
    if (!r.notes.empty()) out << "  -- " << r.notes;
    out << "\n";
  }
  for (const FieldRow& r : StaticRows(t)) {
    out << "  shared " << r.name << " : " << r.type << " = " << r.def;
    if (!r.notes.empty()) out << "  -- " << r.notes;
    out << "\n";
  }
  for (const MethodInfo& m : t.methods) out << "  method " << MethodText(m) << "\n";
}

}  // namespace

void WriteFieldReference(std::ostream& out, bool markdown) {
  const TypeRegistry& reg = TypeRegistry::Global();
  std::vector<const TypeInfo*> components, records, fixtures;
  for (const TypeInfo* t : reg.components())
    (IsFixtureType(*t) ? fixtures : components).push_back(t);
  for (const TypeInfo* t : reg.records()) (IsFixtureType(*t) ? fixtures : records).push_back(t);

  if (!markdown) {
    for (const TypeInfo* t : components) TextType(out, *t);
    for (const TypeInfo* t : records) TextType(out, *t);
    for (const TypeInfo* t : fixtures) TextType(out, *t);
    return;
  }
  out << "# Scene fields\n\n"
         "Generated by `citymissions fields --markdown`; do not edit by hand (the tests check that "
         "it is\n"
         "fresh). Every component type a scene file can name, with its fields in declared order\n"
         "(inherited fields included), their types, their defaults (the value a field takes when "
         "the\n"
         "scene file leaves it out) and notes; then the record types used inside fields. Types are "
         "in\n"
         "registration order, which is also the order per-frame callbacks run in. Read-only "
         "properties\n"
         "can be read by scripts (`expect field`) and appear in traces, but not set.\n\n"
         "## Components\n\n";
  for (const TypeInfo* t : components) MarkdownType(out, *t);
  out << "## Records\n\n";
  for (const TypeInfo* t : records) MarkdownType(out, *t);
  out << "## Test fixtures of the citymissions program\n\n"
         "Registered by the `citymissions` program for the scenario scripts in `tests/scenarios`; "
         "not part\n"
         "of the game.\n\n";
  for (const TypeInfo* t : fixtures) MarkdownType(out, *t);
}

}  // namespace cm::script
