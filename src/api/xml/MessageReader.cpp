/*
 * Reads an XML message straight into a tree of MessageObject instances described by ClassInfo and
 * MemberInfo metadata, driven by the parser's content events. Reader keeps one frame per open
 * element: Object frames hold the object being filled, Scalar frames gather text or stream base64
 * until the element ends, Wrapper frames accept the items of a wrapped list, and Skip frames
 * swallow unknown elements with their content. Namespace declarations are stacked with the depth
 * at which they appeared, so xsi:type prefixes resolve against the declarations in scope.
 * ReadMessage and ReadMessageElement choose the accepted root names and namespace, Read runs the
 * parser, and Take hands over the finished root.
 */
#include "api/xml/MessageReader.h"

#include <algorithm>
#include <vector>

#include "api/xml/ClassChain.h"
#include "api/xml/Namespaces.h"
#include "api/xml/values/Base64.h"
#include "api/xml/values/DateTimeText.h"
#include "api/xml/values/EnumerationXmlText.h"
#include "api/xml/values/PlainText.h"
#include "api/xml/values/ValueText.h"

namespace kelvo::api::xml {
namespace {

using detail::ClassChain;

// Every read error names the node and the class that declares it, in the form "cannot read <node>
// of <class>: <why>".
[[noreturn]] void Fail(const ClassInfo& cls, std::string_view node, std::string_view why) {
  throw MessageReadError("cannot read " + std::string(node) + " of " + std::string(cls.name) + ": " +
                         std::string(why));
}

// Converts one element text, attribute value or object text into the typed storage at `slot`,
// whose type is chosen by `kind`, so the caller must pass a slot of the matching type. String and
// NonNegativeInteger keep the text untrimmed, Base64 and Enumeration get it raw, and the other
// kinds trim white space before parsing. Any std::exception from a parser is rethrown as
// MessageReadError naming the node.
void AssignScalar(const ClassInfo& declaring, std::string_view node, ValueKind kind, EnumInfoFn enumInfo,
                  std::string&& text, void* slot) {
  try {
    switch (kind) {
      case ValueKind::String:
      case ValueKind::NonNegativeInteger:
        *static_cast<std::string*>(slot) = std::move(text);
        return;
      case ValueKind::Boolean:
        *static_cast<bool*>(slot) = ParseBoolean(TrimWhiteSpace(text));
        return;
      case ValueKind::Int32:
        *static_cast<std::int32_t*>(slot) = ParseInt32(TrimWhiteSpace(text));
        return;
      case ValueKind::Decimal:
        *static_cast<Decimal*>(slot) = Decimal::Parse(TrimWhiteSpace(text));
        return;
      case ValueKind::DateTime:
        *static_cast<DateTime*>(slot) = ParseDateTime(TrimWhiteSpace(text));
        return;
      case ValueKind::Date:
        *static_cast<DateTime*>(slot) = ParseDate(TrimWhiteSpace(text));
        return;
      case ValueKind::HeaderTimestamp:
        *static_cast<DateTime*>(slot) = ParseHeaderTimestamp(TrimWhiteSpace(text));
        return;
      case ValueKind::LocalHeaderTimestamp:
        *static_cast<DateTime*>(slot) = ParseLocalHeaderTimestamp(TrimWhiteSpace(text));
        return;
      case ValueKind::Base64:
        *static_cast<std::vector<std::uint8_t>*>(slot) = DecodeBase64(text);
        return;
      // The EnumInfo is fetched only when needed, and its `set` callback writes the parsed value,
      // so this code need not know the enum's storage type.
      case ValueKind::Enumeration: {
        const EnumInfo& info = enumInfo();
        info.set(slot, ParseEnumXmlText(info, text));
        return;
      }
      // Objects are read through their own frames, never from text, so this kind falls through to
      // the failure below.
      case ValueKind::Object:
        break;
    }
  } catch (const std::exception& error) {
    Fail(declaring, node, error.what());
  }
  Fail(declaring, node, "an object cannot be read from a text");
}

// Reads the document's content events straight into the objects: no element
// tree is built, so the memory needed is the text, the objects and libxml2's
// copy of the text.
class Reader : public platform::XmlContentHandler {
 public:
  // Reads a document whose root element is named one of `rootNames` in
  // `rootNamespace` as an object of `rootClass`.
  Reader(const ClassInfo& rootClass, std::span<const std::string_view> rootNames, std::string_view rootNamespace,
         const ReadLimits& limits)
      : rootClass_(rootClass), rootNames_(rootNames), rootNamespace_(rootNamespace), limits_(limits) {}

  // Moves the root out, so it yields the object only once; root_ stays null when no root element
  // was started.
  std::unique_ptr<MessageObject> Take() {
    if (!root_) throw MessageReadError("the document has no root element");
    return std::move(root_);
  }

  // Each call pushes exactly one frame on every path that does not throw, which keeps the single
  // pop in EndElement matched. Declarations are recorded with the depth before this element's
  // frame is pushed: a declaration on the root gets depth 0 and is dropped once the root frame
  // pops and frames_.size() is 0 again.
  void StartElement(std::string_view, std::string_view localName, std::string_view namespaceUri,
                    std::span<const platform::XmlNamespaceView> declarations,
                    std::span<const platform::XmlAttributeView> attributes) override {
    for (const auto& d : declarations) scope_.push_back({std::string(d.prefix), std::string(d.uri), frames_.size()});
    if (frames_.empty()) {
      StartRoot(localName, namespaceUri, attributes);
      return;
    }
    Frame& top = frames_.back();
    switch (top.kind) {
      case FrameKind::Object:
        StartMemberElement(top, localName, namespaceUri, attributes);
        return;
      case FrameKind::Wrapper:
        // A wrapper takes only elements named itemName in the declaring class's namespace, and
        // each one appends a new list entry; anything else falls through to a Skip frame.
        if (localName == top.member->itemName && namespaceUri == top.declaring->typeNamespace) {
          void* field = top.field;
          const MemberInfo& m = *top.member;
          const ClassInfo& declaring = *top.declaring;
          StartValue(declaring, m, m.itemName, m.kind, m.classInfo, m.enumInfo, attributes,
                     [&](const ClassInfo& actual) { return m.ops->listAppend(field, actual); });
          return;
        }
        break;
      case FrameKind::Scalar:
      case FrameKind::Skip:
        break;
    }
    // Children of scalar values, of skipped elements and of non-matching wrapper content are
    // skipped along with everything inside them.
    frames_.push_back(Frame(FrameKind::Skip));
  }

  // Values are converted only here, once all their text has arrived: base64 flushes its decoder,
  // plain scalars parse their gathered text, and an object with a text member gets that text and
  // its set flag.
  void EndElement() override {
    Frame& top = frames_.back();
    if (top.kind == FrameKind::Scalar) {
      if (top.decoder) {
        Decode(top, [&] { top.decoder->Finish(); });
      } else {
        AssignScalar(*top.declaring, top.name, top.valueKind, top.enumInfo, std::move(top.text), top.slot);
      }
    } else if (top.kind == FrameKind::Object && top.textMember != nullptr) {
      const MemberInfo& m = *top.textMember;
      AssignScalar(*top.textDeclaring, m.memberName, m.kind, m.enumInfo, std::move(top.text),
                   m.ops->emplace(m.field(*top.object), *top.cls));
      if (m.setFlag) m.setFlag(*top.object);
    }
    // The frame pops before the scope check, so the declarations removed are those whose recorded
    // depth equals the new stack size, which are exactly this element's.
    frames_.pop_back();
    while (!scope_.empty() && scope_.back().depth == frames_.size()) scope_.pop_back();
  }

  // runLength is passed along only as a size hint for reserving text storage.
  void Characters(std::string_view text, std::size_t runLength) override { Append(text, runLength); }
  void CData(std::string_view text) override { Append(text, text.size()); }

 private:
  enum class FrameKind { Object, Scalar, Wrapper, Skip };

  struct Frame {
    explicit Frame(FrameKind frameKind) : kind(frameKind) {}
    FrameKind kind;
    // Object
    MessageObject* object = nullptr;
    const ClassInfo* cls = nullptr;
    // The element members of the whole class chain, each paired with its declaring class, whose
    // namespace the element must match.
    std::vector<std::pair<const ClassInfo*, const MemberInfo*>> members;  // element members of the chain
    // Index of the member matched last, where the next search starts.
    std::size_t hint = 0;
    // If several classes in the chain have a Text member, the last one seen in the chain is kept.
    const MemberInfo* textMember = nullptr;
    const ClassInfo* textDeclaring = nullptr;
    // Scalar, Wrapper
    const ClassInfo* declaring = nullptr;
    const MemberInfo* member = nullptr;
    std::string_view name;
    ValueKind valueKind = ValueKind::String;
    EnumInfoFn enumInfo = nullptr;
    // The storage a Scalar frame fills, while `field` is the list a Wrapper frame appends to.
    void* slot = nullptr;
    void* field = nullptr;
    // Set only for Base64 scalars; it writes decoded bytes straight into the slot, so the encoded
    // text is never kept.
    std::unique_ptr<Base64Decoder> decoder;
    // Scalar and object text content
    std::string text;
  };

  struct Declaration {
    std::string prefix;
    std::string uri;
    std::size_t depth;  // frames below the element that declared it
  };

  // An empty URI is shown as "no namespace" in error messages.
  static std::string Describe(std::string_view uri, std::string_view name) {
    return QuotedExcerpt(name) + " in " + (uri.empty() ? std::string("no namespace") : QuotedExcerpt(uri));
  }

  // The element must match one of rootNames_ and rootNamespace_ exactly. On a mismatch the error
  // lists every accepted name joined with " or ".
  void StartRoot(std::string_view localName, std::string_view namespaceUri,
                 std::span<const platform::XmlAttributeView> attributes) {
    if (std::find(rootNames_.begin(), rootNames_.end(), localName) == rootNames_.end() ||
        namespaceUri != rootNamespace_) {
      std::string expected;
      for (const std::string_view name : rootNames_) {
        expected += (expected.empty() ? "" : " or ") + Describe(rootNamespace_, name);
      }
      throw MessageReadError("the document's root element is " + Describe(namespaceUri, localName) + ", not " +
                             expected);
    }
    // The size is counted before the object is created, so an over-limit document fails before the
    // allocation.
    CountObject(rootClass_);
    root_ = rootClass_.create();
    PushObject(*root_, rootClass_, attributes);
  }

  // Walks the class chain, skipping Never-presence members, and collects element and text members
  // for later. Every other member is read from an attribute at once, because all attributes arrive
  // with the start tag. Only unprefixed attributes, those with an empty namespace URI, whose local
  // name equals xmlName are taken.
  void PushObject(MessageObject& object, const ClassInfo& cls, std::span<const platform::XmlAttributeView> attributes) {
    Frame frame{FrameKind::Object};
    frame.object = &object;
    frame.cls = &cls;
    const ClassChain chain(cls);
    for (const ClassInfo* c : chain) {
      for (const MemberInfo& m : c->members) {
        if (m.presence == Presence::Never) continue;
        if (m.node == NodeKind::Element) {
          frame.members.emplace_back(c, &m);
        } else if (m.node == NodeKind::Text) {
          frame.textMember = &m;
          frame.textDeclaring = c;
        } else {
          for (const auto& attribute : attributes) {
            if (attribute.namespaceUri.empty() && attribute.localName == m.xmlName) {
              AssignScalar(*c, m.xmlName, m.kind, m.enumInfo, std::string(attribute.value),
                           m.ops->emplace(m.field(object), cls));
              if (m.setFlag) m.setFlag(object);
            }
          }
        }
      }
    }
    frames_.push_back(std::move(frame));
  }

  // Turns a Base64FormatError into a MessageReadError that names the node; other exceptions pass
  // through unchanged.
  template <class Step>
  static void Decode(const Frame& frame, Step&& step) {
    try {
      step();
    } catch (const Base64FormatError& error) {
      Fail(*frame.declaring, frame.name, error.what());
    }
  }

  // Text is dropped for Skip and Wrapper frames and for objects without a text member, such as
  // white space between child elements. Base64 text goes straight to the decoder. Plain text
  // reserves the whole run when capacity runs short: a 1000-byte run arriving as two 500-byte
  // pieces reserves 1000 once, and the second piece then fits.
  void Append(std::string_view text, std::size_t runLength) {
    Frame& top = frames_.back();
    if (top.kind == FrameKind::Scalar) {
      if (top.decoder) {
        Decode(top, [&] {
          top.decoder->Reserve(runLength);
          top.decoder->Feed(text);
        });
        return;
      }
    } else if (top.kind != FrameKind::Object || top.textMember == nullptr) {
      return;
    }
    if (top.text.capacity() - top.text.size() < text.size()) top.text.reserve(top.text.size() + runLength);
    top.text.append(text);
  }

  struct Match {
    const ClassInfo* declaring = nullptr;
    const MemberInfo* member = nullptr;
    const ChoiceAlternative* alternative = nullptr;
  };

  // A choice member matches when any alternative's xmlName equals the name, and that alternative
  // is recorded. A plain member compares its own xmlName. The caller checks the namespace.
  static bool Matches(const MemberInfo& m, std::string_view name, Match& match) {
    if (m.IsChoice()) {
      for (const ChoiceAlternative& a : m.alternatives) {
        if (a.xmlName == name) {
          match.alternative = &a;
          return true;
        }
      }
      return false;
    }
    return m.xmlName == name;
  }

  // With 5 members and a hint of 3, the members are tried in the order 3, 4, 0, 1, 2, so elements
  // in declaration order usually match on the first try.
  void StartMemberElement(Frame& top, std::string_view localName, std::string_view namespaceUri,
                          std::span<const platform::XmlAttributeView> attributes) {
    // Answers list members in declaration order, so the search starts at the member matched last.
    Match match;
    const std::size_t count = top.members.size();
    for (std::size_t n = 0; n < count; ++n) {
      const std::size_t i = (top.hint + n) % count;
      const auto [c, m] = top.members[i];
      if (c->typeNamespace == namespaceUri && Matches(*m, localName, match)) {
        match.declaring = c;
        match.member = m;
        top.hint = i;
        break;
      }
    }
    if (match.member == nullptr) {  // not a member: skipped with its content
      frames_.push_back(Frame(FrameKind::Skip));
      return;
    }
    MessageObject& object = *top.object;
    const ClassInfo& objectClass = *top.cls;
    const MemberInfo& m = *match.member;
    const ClassInfo& declaring = *match.declaring;
    void* field = m.field(object);
    if (match.alternative != nullptr) {
      const ChoiceAlternative& a = *match.alternative;
      // The variant storage is made once per element: a new list entry for list members, otherwise
      // the single field.
      void* variant = m.ops->isList ? m.ops->listAppend(field, objectClass) : m.ops->emplace(field, objectClass);
      // The identifier stored is the index of the enum member whose name equals the alternative's
      // element name; if no enum member has that name, the read fails.
      if (m.identifierEnum != nullptr) {
        const EnumInfo& identifiers = m.identifierEnum();
        const auto id = std::find_if(identifiers.members.begin(), identifiers.members.end(),
                                     [&](const EnumMember& e) { return e.name == a.xmlName; });
        if (id == identifiers.members.end()) Fail(declaring, a.xmlName, "no choice identifier names this element");
        m.setIdentifier(object, static_cast<int>(id - identifiers.members.begin()));
      }
      StartValue(declaring, m, a.xmlName, a.kind, a.classInfo, a.enumInfo, attributes,
                 [&](const ClassInfo& actual) -> void* {
                   // The variant index fixes the alternative's class, so an xsi:type naming any
                   // other class yields nullptr, and StartValue then fails.
                   if (a.kind == ValueKind::Object && &actual != &a.classInfo()) return nullptr;
                   return m.variantOps->emplace(variant, a.variantIndex);
                 });
      return;
    }
    switch (m.list) {
      case ListForm::None:
        StartValue(declaring, m, m.xmlName, m.kind, m.classInfo, m.enumInfo, attributes,
                   [&](const ClassInfo& actual) { return m.ops->emplace(field, actual); });
        if (m.setFlag) m.setFlag(object);  // the whole read fails if the value does not convert
        return;
      case ListForm::Repeated:
        StartValue(declaring, m, m.xmlName, m.kind, m.classInfo, m.enumInfo, attributes,
                   [&](const ClassInfo& actual) { return m.ops->listAppend(field, actual); });
        return;
      case ListForm::Wrapped: {
        // The list is marked present even if the wrapper holds no items; the Wrapper frame then
        // takes the items one by one.
        m.ops->makeListPresent(field);
        Frame wrapper{FrameKind::Wrapper};
        wrapper.declaring = &declaring;
        wrapper.member = &m;
        wrapper.field = field;
        frames_.push_back(std::move(wrapper));
        return;
      }
    }
  }

  // Pushes the frame that reads one value: a nested object or a scalar text.
  template <class MakeSlot>
  void StartValue(const ClassInfo& declaring, const MemberInfo& m, std::string_view name, ValueKind kind,
                  ClassInfoFn declared, EnumInfoFn enumInfo, std::span<const platform::XmlAttributeView> attributes,
                  MakeSlot&& makeSlot) {
    // For an object, xsi:type may choose a class admitted in place of the declared one, and
    // makeSlot builds storage for that actual class.
    if (kind == ValueKind::Object) {
      const ClassInfo& actual = ActualClass(attributes, declared(), declaring, name);
      // A single nested object lives inside its parent (or replaces the one
      // before); only list entries add to what the document holds.
      if (m.ops->isList) CountObject(actual);
      void* slot = makeSlot(actual);
      if (slot == nullptr) Fail(declaring, name, "the member cannot hold an object of class " + std::string(actual.name));
      PushObject(*static_cast<MessageObject*>(slot), actual, attributes);
      return;
    }
    Frame frame{FrameKind::Scalar};
    frame.declaring = &declaring;
    frame.member = &m;
    frame.name = name;
    frame.valueKind = kind;
    frame.enumInfo = enumInfo;
    // For scalars the class argument to makeSlot is only the declaring class, since it matters
    // only when an object is built.
    frame.slot = makeSlot(declaring);
    // The bytes are cleared so a repeated element replaces, rather than extends, the earlier
    // bytes.
    if (kind == ValueKind::Base64) {
      auto& bytes = *static_cast<std::vector<std::uint8_t>*>(frame.slot);
      bytes.clear();
      frame.decoder = std::make_unique<Base64Decoder>(bytes);
    }
    frames_.push_back(std::move(frame));
  }

  // Keeps a running sum of objectSize. With an objectSize of 64 and a bound of 1000, the 16th
  // counted object brings the sum to 1024 and throws.
  void CountObject(const ClassInfo& cls) {
    objectBytes_ += cls.objectSize;
    if (objectBytes_ > limits_.maxObjectBytes) {
      throw MessageReadError("the document makes more objects than the reader's bound of " +
                             std::to_string(limits_.maxObjectBytes) + " bytes allows");
    }
  }

  // Searches from the innermost declaration outward, so the nearest declaration of a prefix wins;
  // returns null when none is in scope.
  const std::string* Resolve(std::string_view prefix) const {
    for (auto it = scope_.rbegin(); it != scope_.rend(); ++it) {
      if (it->prefix == prefix) return &it->uri;
    }
    return nullptr;
  }

  // The class named by an xsi:type attribute, or the declared class.
  const ClassInfo& ActualClass(std::span<const platform::XmlAttributeView> attributes, const ClassInfo& declared,
                               const ClassInfo& declaring, std::string_view name) const {
    // Only the first xsi:type attribute is used. Its value is split at the first colon, and a
    // value without a colon is looked up under the empty prefix.
    for (const auto& attribute : attributes) {
      if (attribute.localName != "type" || attribute.namespaceUri != ns::XmlSchemaInstance) continue;
      const std::string_view value = TrimWhiteSpace(attribute.value);
      const std::size_t colon = value.find(':');
      const std::string_view prefix = colon == std::string_view::npos ? std::string_view{} : value.substr(0, colon);
      const std::string_view typeName = colon == std::string_view::npos ? value : value.substr(colon + 1);
      const std::string* uri = Resolve(prefix);
      // An unprefixed type with no matching declaration is searched in no namespace, while an
      // unknown prefix fails.
      if (uri == nullptr && !prefix.empty()) {
        Fail(declaring, name, "the type attribute uses the undeclared prefix " + QuotedExcerpt(prefix));
      }
      const ClassInfo* actual =
          detail::FindAdmitted(declared, uri ? std::string_view(*uri) : std::string_view{}, typeName);
      if (actual == nullptr) {
        Fail(declaring, name,
             "the type \"" + std::string(value) + "\" is not admitted in place of " + std::string(declared.name));
      }
      return *actual;
    }
    return declared;
  }

  const ClassInfo& rootClass_;
  // rootNames_ and rootNamespace_ are views, so the caller's names must outlive the reader;
  // ReadMessage's local array lives through the whole Read call.
  std::span<const std::string_view> rootNames_;
  std::string_view rootNamespace_;
  const ReadLimits limits_;
  std::size_t objectBytes_ = 0;
  std::unique_ptr<MessageObject> root_;
  std::vector<Frame> frames_;
  std::vector<Declaration> scope_;
};

// Parses the text as UTF-8 with the handler driving all object creation. XmlParseError is
// rewrapped as MessageReadError naming the class; after a successful parse Take supplies the root
// or throws.
std::unique_ptr<MessageObject> Read(std::string_view text, Reader& reader, const ClassInfo& cls) {
  try {
    platform::XmlParseLimits parseLimits;
    parseLimits.textIsUtf8 = true;
    platform::ParseXmlContent(text, reader, parseLimits);
  } catch (const platform::XmlParseError& error) {
    throw MessageReadError("cannot read " + std::string(cls.name) + ": " + error.what());
  }
  return reader.Take();
}

}  // namespace

// Accepts root classes, and non-root classes only when they have an empty namespace and a base,
// which are extension classes without a namespace. The document element must carry the class's
// name.
std::unique_ptr<MessageObject> ReadMessage(std::string_view text, const ClassInfo& rootClass,
                                           const ReadLimits& limits) {
  if (!rootClass.isRoot && (!rootClass.typeNamespace.empty() || rootClass.base == nullptr)) {
    throw MessageReadError(std::string(rootClass.name) + " is no root class and cannot be read as a document");
  }
  // A root class's element is named after the class in its namespace; an
  // extension class without namespace is named after the class alone.
  const std::string_view names[] = {rootClass.name};
  Reader reader(rootClass, names, rootClass.isRoot ? rootClass.typeNamespace : std::string_view{}, limits);
  return Read(text, reader, rootClass);
}

// No root-class check is made here: any of elementNames in the class's own namespace is accepted
// as the document element.
std::unique_ptr<MessageObject> ReadMessageElement(std::string_view text, const ClassInfo& cls,
                                                  std::span<const std::string_view> elementNames,
                                                  const ReadLimits& limits) {
  Reader reader(cls, elementNames, cls.typeNamespace, limits);
  return Read(text, reader, cls);
}

}  // namespace kelvo::api::xml
