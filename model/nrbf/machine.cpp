/*
 * Checks, writes, reads and compares machine records. Writing emits the root record with
 * references only, then works through a queue of the arrays and buttons it referred to, so ids and
 * records follow first-reference order. Reading decodes the bytes into a message, looks up members
 * by name, copies them into a machine and ends with check_machine; mismatches travel as
 * not_a_machine exceptions and become error results. check_machine also serves the JSON path,
 * whereas write_machine performs no check and writes counts as they stand. Strings are handled by
 * pointer, so sharing survives from reading to writing, while same_content compares only their
 * text.
 */
#include "model/nrbf/machine.h"

#include <cmath>
#include <limits>
#include <unordered_map>

#include "model/nrbf/decode.h"
#include "model/nrbf/encode.h"

namespace gy::nrbf {

// ---- consistency --------------------------------------------------------------

namespace {

// An absent array passes at any count. With obj_count 3, two obj_pos_x elements are refused, but
// two color_r elements pass because colours may be shorter; four fail for either.
template <class V>
std::optional<std::string> check_length(std::string_view name, const std::optional<V>& a, std::int32_t n,
                                        bool may_be_shorter) {
    if (!a) return std::nullopt;
    const std::size_t size = a->size();
    // Needs n to be non-negative, which check_machine establishes first. A negative count would
    // turn into a huge size here.
    const auto want = static_cast<std::size_t>(n);
    if (size == want || (may_be_shorter && size < want)) return std::nullopt;
    return std::string(name) + " has " + std::to_string(size) + " elements but obj_count is " + std::to_string(n);
}

}  // namespace

// Returns the first broken rule as text, or nullopt for a consistent machine. The order matters:
// the sign of obj_count is tested before lengths, and lengths before index ranges.
std::optional<std::string> check_machine(const machine& m) {
    const std::int32_t n = m.obj_count;
    if (n < 0) return "obj_count is negative (" + std::to_string(n) + ")";
    std::optional<std::string> why;
    // Does nothing once a reason is set, so the calls below can simply follow one another and the
    // first failure is the one reported.
    auto exact = [&](std::string_view name, const auto& a) {
        if (!why) why = check_length(name, a, n, false);
    };
    auto shorter_ok = [&](std::string_view name, const auto& a) {
        if (!why) why = check_length(name, a, n, true);
    };
    exact("object_tupe", m.object_tupe);
    exact("obj_pos_x", m.obj_pos_x);
    exact("obj_pos_y", m.obj_pos_y);
    exact("obj_pos_z", m.obj_pos_z);
    exact("obj_rot_x", m.obj_rot_x);
    exact("obj_rot_y", m.obj_rot_y);
    exact("obj_rot_z", m.obj_rot_z);
    shorter_ok("color_r", m.color_r);
    shorter_ok("color_g", m.color_g);
    shorter_ok("color_b", m.color_b);
    exact("block_id", m.block_id);
    exact("chaild_of", m.chaild_of);
    if (why) return why;
    // A NaN or infinite pose or colour would spread through the scene and into every save.
    auto finite = [&](std::string_view name, const std::optional<std::vector<float>>& a) {
        // Absent arrays have nothing to test, and an earlier reason is kept rather than
        // overwritten.
        if (why || !a) return;
        for (std::size_t i = 0; i < a->size(); ++i)
            if (!std::isfinite((*a)[i])) {
                why = std::string(name) + "[" + std::to_string(i) + "] is not a finite number";
                return;
            }
    };
    finite("obj_pos_x", m.obj_pos_x);
    finite("obj_pos_y", m.obj_pos_y);
    finite("obj_pos_z", m.obj_pos_z);
    finite("obj_rot_x", m.obj_rot_x);
    finite("obj_rot_y", m.obj_rot_y);
    finite("obj_rot_z", m.obj_rot_z);
    finite("color_r", m.color_r);
    finite("color_g", m.color_g);
    finite("color_b", m.color_b);
    if (why) return why;
    if (m.chaild_of) {
        for (std::size_t i = 0; i < m.chaild_of->size(); ++i) {
            const std::int32_t p = (*m.chaild_of)[i];
            // Each entry must lie in 0..n-1: with n = 3, both -1 and 3 are refused. An entry may
            // equal its own index, as only the range is tested. With n = 0 a present array is
            // empty by the length check, so the loop does not run.
            if (p < 0 || p >= n)
                return "chaild_of[" + std::to_string(i) + "] is " + std::to_string(p) + ", not a scene index below " +
                       std::to_string(n);
        }
    }
    const std::int32_t k = m.custom_buttons_count;
    if (k < 0) return "custom_buttons_count is negative (" + std::to_string(k) + ")";
    // An absent list counts as zero buttons, so null goes with a count of 0 just as an empty list
    // does.
    const std::size_t have = m.buttons ? m.buttons->size() : 0;
    if (have != static_cast<std::size_t>(k))
        return "custom_buttons_count is " + std::to_string(k) + " but there are " + std::to_string(have) + " buttons";
    if (m.buttons) {
        for (std::size_t j = 0; j < m.buttons->size(); ++j) {
            const CustomButton& b = (*m.buttons)[j];
            const std::size_t objs = b.objs_indexies ? b.objs_indexies->size() : 0;
            if (!std::isfinite(b.pos_x) || !std::isfinite(b.pos_y))
                return "buttons[" + std::to_string(j) + "] has a position that is not a finite number";
            // Bindings without a direction (or the other way round) are the scene's to drop: the
            // rest of the machine is sound.
            if (objs > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
                return "buttons[" + std::to_string(j) + "] binds too many parts";
        }
    }
    return std::nullopt;
}

// ---- writing ------------------------------------------------------------------

namespace {

// Objects and the library draw on one run of numbers: 1 is the machine, 2 its library, and
// next_id_ starts at 3 so that nothing collides with them.
constexpr std::int32_t root_id = 1;
constexpr std::int32_t library_id = 2;

using pt = primitive_type;
using bt = binary_type;

// Names and types of the members in file order. The values that follow the class record carry no
// names or tags, so run must write exactly one value per entry, in this order; swapping two lines
// in one place alone would make readers misread the rest.
constexpr member_decl machine_decls[16] = {
    {"obj_count", bt::primitive, pt::int32},
    {"object_tupe", bt::string_array},
    {"obj_pos_x", bt::primitive_array, pt::single},
    {"obj_pos_y", bt::primitive_array, pt::single},
    {"obj_pos_z", bt::primitive_array, pt::single},
    {"obj_rot_x", bt::primitive_array, pt::single},
    {"obj_rot_y", bt::primitive_array, pt::single},
    {"obj_rot_z", bt::primitive_array, pt::single},
    {"color_r", bt::primitive_array, pt::single},
    {"color_g", bt::primitive_array, pt::single},
    {"color_b", bt::primitive_array, pt::single},
    {"block_id", bt::string_array},
    {"chaild_of", bt::primitive_array, pt::int32},
    {"custom_buttons_count", bt::primitive, pt::int32},
    {"buttons", bt::class_, pt::none, "CustomButton[]", library_id},
    {"delay", bt::class_, pt::none, "Delay[]", library_id},
};

// The same contract as machine_decls, here with the values written by write_button.
constexpr member_decl button_decls[5] = {
    {"pos_x", bt::primitive, pt::single},
    {"pos_y", bt::primitive, pt::single},
    {"objs_indexies", bt::primitive_array, pt::int32},
    {"directs", bt::primitive_array, pt::int32},
    {"ico", bt::primitive, pt::int32},
};

// Serialises one machine. Object bodies are not nested: a member gets a reference and an id at
// once, and the body follows later from the queue. The queue holds plain pointers into the
// machine, so the machine must stay alive and unchanged while run works.
class machine_writer {
public:
    explicit machine_writer(const machine& m) : m_(m) {}

    // Good for one call, since the bytes are moved out and the ids are used up. With all arrays
    // present, object_tupe gets id 3, obj_pos_x 4 and buttons 15, and the first string written
    // inside object_tupe gets 16.
    std::vector<std::uint8_t> run() {
        // Only saves regrowth of the buffer; a wrong estimate does not change the output.
        w_.out.reserve(estimate());
        w_.header(root_id);
        w_.library(library_id, machine_library_name);
        w_.class_with_members_and_types(root_id, "machine", machine_decls, library_id);
        w_.out.i32(m_.obj_count);
        refer(m_.object_tupe);
        refer(m_.obj_pos_x);
        refer(m_.obj_pos_y);
        refer(m_.obj_pos_z);
        refer(m_.obj_rot_x);
        refer(m_.obj_rot_y);
        refer(m_.obj_rot_z);
        refer(m_.color_r);
        refer(m_.color_g);
        refer(m_.color_b);
        refer(m_.block_id);
        refer(m_.chaild_of);
        w_.out.i32(m_.custom_buttons_count);
        refer(m_.buttons);
        // Still needed although nothing is stored for it, because the class record announced
        // sixteen members.
        w_.object_null();  // delay

        // Every referenced object once, in order of first reference.
        for (std::size_t i = 0; i < queue_.size(); ++i) {
            // Copied, not referenced: write_buttons and write_button add to the queue, which may
            // reallocate it. For the same reason the loop goes by index and reads the size afresh
            // each time.
            const pending p = queue_[i];
            switch (p.k) {
            case kind::strings: write_strings(p.id, *static_cast<const std::vector<shared_string>*>(p.what)); break;
            case kind::floats: {
                const auto& v = *static_cast<const std::vector<float>*>(p.what);
                w_.array_single_primitive(p.id, pt::single, std::span<const float>(v));
                break;
            }
            case kind::ints: {
                const auto& v = *static_cast<const std::vector<std::int32_t>*>(p.what);
                w_.array_single_primitive(p.id, pt::int32, std::span<const std::int32_t>(v));
                break;
            }
            case kind::buttons: write_buttons(p.id, *static_cast<const std::vector<CustomButton>*>(p.what)); break;
            case kind::button: write_button(p.id, *static_cast<const CustomButton*>(p.what)); break;
            }
        }
        w_.message_end();
        return std::move(w_.out.bytes);
    }

private:
    enum class kind { strings, floats, ints, buttons, button };
    // An object whose id has been handed out but whose record is not yet written. k must match the
    // real type behind what, since run casts the untyped pointer back by it.
    struct pending {
        kind k;
        const void* what;
        std::int32_t id;
    };

    const machine& m_;
    record_writer w_;
    std::vector<pending> queue_;
    // Next free id, shared by queued objects and by strings, which take theirs only when first
    // written.
    std::int32_t next_id_ = library_id + 1;
    // Id of the first CustomButton written, whose class record later buttons point back to. 0
    // means none yet, which works because real ids start at 3.
    std::int32_t first_button_id_ = 0;
    // Keyed by the address of the string, not its text. Two equal strings in separate objects are
    // written twice, while one object used in both object_tupe and block_id is written once and
    // then referred to.
    std::unordered_map<const std::string*, std::int32_t> string_ids_;

    std::int32_t enqueue(kind k, const void* what) {
        const std::int32_t id = next_id_++;
        queue_.push_back({k, what, id});
        return id;
    }

    // These overloads pick the tag from the static type of the vector and never read the pointer,
    // so refer cannot pair a tag with the wrong type.
    static constexpr kind kind_of(const std::vector<shared_string>*) { return kind::strings; }
    static constexpr kind kind_of(const std::vector<float>*) { return kind::floats; }
    static constexpr kind kind_of(const std::vector<std::int32_t>*) { return kind::ints; }
    static constexpr kind kind_of(const std::vector<CustomButton>*) { return kind::buttons; }

    // Writes one member slot: a null record for an absent array, which uses no id, or a reference
    // to a newly queued one. An empty array is still queued, so null and empty stay distinct in
    // the file.
    template <class V>
    void refer(const std::optional<V>& a) {
        if (!a) {
            w_.object_null();
            return;
        }
        w_.member_reference(enqueue(kind_of(&*a), &*a));
    }

    void write_strings(std::int32_t id, const std::vector<shared_string>& v) {
        w_.array_single_string(id, static_cast<std::int32_t>(v.size()));
        // Neighbouring nulls are gathered and written as one run. For [a, null, null, a] the
        // records are string a, a run of two nulls, then a reference to a.
        std::size_t nulls = 0;
        for (const auto& s : v) {
            if (!s) {
                ++nulls;
                continue;
            }
            if (nulls) {
                w_.null_run(nulls);
                nulls = 0;
            }
            // next_id_ is offered as the id but used up only if the string is new. For a known
            // string emplace leaves the map alone and returns the earlier id.
            const auto [it, fresh] = string_ids_.emplace(s.get(), next_id_);
            if (fresh) {
                ++next_id_;
                w_.string_object(it->second, *s);
            } else {
                w_.member_reference(it->second);
            }
        }
        // Trailing nulls have no string after them to trigger the flush. Without this the array
        // would hold fewer elements than its declared length.
        if (nulls) w_.null_run(nulls);
    }

    // Writes only references, so all button records follow before any of their index arrays: the
    // buttons are queued together here, and write_button adds the arrays behind them.
    void write_buttons(std::int32_t id, const std::vector<CustomButton>& v) {
        w_.binary_array_of_class(id, static_cast<std::int32_t>(v.size()), "CustomButton", library_id);
        for (const auto& b : v) w_.member_reference(enqueue(kind::button, &b));
    }

    void write_button(std::int32_t id, const CustomButton& b) {
        // The first button carries the full member layout. Later ones name its id and give just
        // their values, so the first must be written before them, which the queue order ensures.
        if (first_button_id_ == 0) {
            first_button_id_ = id;
            w_.class_with_members_and_types(id, "CustomButton", button_decls, library_id);
        } else {
            w_.class_with_id(id, first_button_id_);
        }
        w_.out.f32(b.pos_x);
        w_.out.f32(b.pos_y);
        refer(b.objs_indexies);
        refer(b.directs);
        w_.out.i32(b.ico);
    }

    // A rough byte count for the reserve. Arrays count 4 bytes per element plus a header, so 1000
    // floats add 4016.
    std::size_t estimate() const {
        std::size_t n = 1024;
        auto floats = [&](const auto& a) { n += a ? a->size() * 4 + 16 : 0; };
        floats(m_.obj_pos_x), floats(m_.obj_pos_y), floats(m_.obj_pos_z);
        floats(m_.obj_rot_x), floats(m_.obj_rot_y), floats(m_.obj_rot_z);
        // chaild_of goes through the same lambda because its Int32 elements are also 4 bytes wide.
        floats(m_.color_r), floats(m_.color_g), floats(m_.color_b), floats(m_.chaild_of);
        auto strings = [&](const auto& a) {
            if (a)
                for (const auto& s : *a) n += s ? s->size() + 10 : 1;
        };
        strings(m_.object_tupe), strings(m_.block_id);
        if (m_.buttons)
            for (const auto& b : *m_.buttons)
                n += 64 + (b.objs_indexies ? b.objs_indexies->size() * 4 : 0) + (b.directs ? b.directs->size() * 4 : 0);
        return n;
    }
};

}  // namespace

std::vector<std::uint8_t> write_machine(const machine& m) { return machine_writer(m).run(); }

// ---- reading ------------------------------------------------------------------

namespace {

// Thrown from any depth of machine_reader and caught in read_machine, so the conversion code needs
// no error returns.
struct not_a_machine {
    std::string message;
};

// Builds a machine from a decoded message. Members are found by name, so their order in the file
// does not matter and extra ones are ignored, while types must match exactly.
class machine_reader {
public:
    explicit machine_reader(const message& msg) : msg_(msg) {}

    machine run() {
        const object* root = msg_.root();
        const class_object* c = root ? root->as_class() : nullptr;
        if (c == nullptr)
            fail(std::string("not a machine: the root object is ") +
                 (root && root->as_string() ? "a string" : "an array"));
        if (c->info->name != "machine") fail("not a machine: the root object is of class " + c->info->name);
        // Checks all names up front, which is what makes it valid to dereference the result of
        // member in the lines below.
        for (const auto name : machine_member_names)
            if (c->member(name) == nullptr) fail("class machine has no member " + std::string(name));

        machine m;
        m.obj_count = int32_of(*c->member("obj_count"), "obj_count");
        m.object_tupe = strings(*c->member("object_tupe"), "object_tupe");
        m.obj_pos_x = floats(*c->member("obj_pos_x"), "obj_pos_x");
        m.obj_pos_y = floats(*c->member("obj_pos_y"), "obj_pos_y");
        m.obj_pos_z = floats(*c->member("obj_pos_z"), "obj_pos_z");
        m.obj_rot_x = floats(*c->member("obj_rot_x"), "obj_rot_x");
        m.obj_rot_y = floats(*c->member("obj_rot_y"), "obj_rot_y");
        m.obj_rot_z = floats(*c->member("obj_rot_z"), "obj_rot_z");
        m.color_r = floats(*c->member("color_r"), "color_r");
        m.color_g = floats(*c->member("color_g"), "color_g");
        m.color_b = floats(*c->member("color_b"), "color_b");
        m.block_id = strings(*c->member("block_id"), "block_id");
        m.chaild_of = ints(*c->member("chaild_of"), "chaild_of");
        m.custom_buttons_count = int32_of(*c->member("custom_buttons_count"), "custom_buttons_count");
        m.buttons = buttons(*c->member("buttons"));
        // `delay` is never read.
        if (auto why = check_machine(m)) fail(*why);
        return m;
    }

private:
    const message& msg_;
    // One slot for each entry of msg_.objects, empty until that string is first used.
    std::vector<shared_string> cache_;  // by object position
    // Owns the text of every string handed out. The machine's pointers share this ownership, so
    // the pool outlives the reader.
    std::shared_ptr<std::vector<std::string>> pool_;

    [[noreturn]] static void fail(std::string why) { throw not_a_machine{std::move(why)}; }

    // No widening: an Int16 or a Boolean is refused even if its value would fit.
    static std::int32_t int32_of(const value& v, std::string_view what) {
        if (!v.is_primitive() || v.prim.type != primitive_type::int32) fail(std::string(what) + " is not an Int32");
        return static_cast<std::int32_t>(v.prim.as_int());
    }

    static float single_of(const value& v, std::string_view what) {
        if (!v.is_primitive() || v.prim.type != primitive_type::single) fail(std::string(what) + " is not a Single");
        return v.prim.as_float();
    }

    // The one-dimensional array a member refers to; nullptr for a null member.
    const array_object* array_of(const value& v, std::string_view what) const {
        if (v.is_null()) return nullptr;
        const object* o = msg_.deref(v);
        const array_object* a = o ? o->as_array() : nullptr;
        // A multi-dimensional array is refused here, so callers can treat the items as a plain
        // list.
        if (a == nullptr || a->lengths.size() != 1) fail(std::string(what) + " is not a one-dimensional array");
        return a;
    }

    std::optional<std::vector<shared_string>> strings(const value& v, std::string_view what) {
        const array_object* a = array_of(v, what);
        if (a == nullptr) return std::nullopt;
        // A raw array holds packed primitives, so it has no string references to follow.
        if (a->is_raw()) fail(std::string(what) + " is not an array of strings");
        std::vector<shared_string> out;
        out.reserve(a->items.size());
        for (std::size_t i = 0; i < a->items.size(); ++i) {
            const value& e = a->items[i];
            if (e.is_null()) {
                out.emplace_back();
                continue;
            }
            const object* o = msg_.deref(e);
            const string_object* s = o ? o->as_string() : nullptr;
            if (s == nullptr) fail(std::string(what) + "[" + std::to_string(i) + "] is not a string");
            // Two references to the same string object give the same pointer, which lets
            // machine_writer write it once again.
            out.push_back(shared(*o, *s));
        }
        return out;
    }

    // One shared string per string object of the message. All of them live in
    // one pool (a single allocation); each pointer aliases the pool.
    shared_string shared(const object& o, const string_object& s) {
        // Empty means first use. The caller has just found a string object, so the message has at
        // least one object and the cache is not empty after the resize.
        if (cache_.empty()) {
            cache_.resize(msg_.objects.size());
            std::size_t n = 0;
            for (const auto& x : msg_.objects) n += x.as_string() != nullptr;
            pool_ = std::make_shared<std::vector<std::string>>();
            pool_->reserve(n);  // never reallocates below: at most one entry per string object
        }
        // The slot number is the distance of o from the start of msg_.objects, so o must be an
        // element of that vector and not a copy.
        shared_string& slot = cache_[static_cast<std::size_t>(&o - msg_.objects.data())];
        if (!slot) {
            // Runs once per slot, which keeps the pool within its reserved size. Growing past it
            // would move the strings and leave earlier pointers dangling.
            pool_->emplace_back(s.text);
            // The pointer aims at one string but counts as an owner of the whole pool, so a single
            // surviving string keeps all the text in memory.
            slot = shared_string(pool_, &pool_->back());
        }
        return slot;
    }

    // Reads an array of T from either form a message may hold: packed raw bytes, or separate boxed
    // values. t must be the primitive type that corresponds to T, since the raw branch copies
    // bytes without converting them.
    template <class T>
    std::optional<std::vector<T>> primitives(const value& v, std::string_view what, primitive_type t) {
        const array_object* a = array_of(v, what);
        if (a == nullptr) return std::nullopt;
        std::vector<T> out;
        if (a->is_raw()) {
            if (a->raw_type != t) fail(std::string(what) + " is not an array of " + std::string(name_of(t)));
            // The element count comes from the byte count: 12 raw bytes give three floats.
            out.resize(a->raw.size() / sizeof(T));
            // A byte copy makes no demand on the alignment of the source, and takes over the
            // file's little-endian layout unchanged. The empty case is skipped because memcpy must
            // not be given a null pointer even for zero bytes.
            if (!out.empty()) std::memcpy(out.data(), a->raw.data(), out.size() * sizeof(T));
            return out;
        }
        // Boxed elements, e.g. an object array of MemberPrimitiveTyped values.
        out.reserve(a->items.size());
        for (std::size_t i = 0; i < a->items.size(); ++i) {
            const value& e = a->items[i];
            if (!e.is_primitive() || e.prim.type != t)
                fail(std::string(what) + "[" + std::to_string(i) + "] is not a " + std::string(name_of(t)));
            // Resolved at compile time, so each instance contains just the accessor that fits T.
            // The narrowing in the other branch loses nothing for Int32, as the type was tested
            // above.
            if constexpr (std::is_same_v<T, float>)
                out.push_back(e.prim.as_float());
            else
                out.push_back(static_cast<T>(e.prim.as_int()));
        }
        return out;
    }

    std::optional<std::vector<float>> floats(const value& v, std::string_view what) {
        return primitives<float>(v, what, primitive_type::single);
    }
    std::optional<std::vector<std::int32_t>> ints(const value& v, std::string_view what) {
        return primitives<std::int32_t>(v, what, primitive_type::int32);
    }

    // Follows each element to its own object. A null element or an object of another class fails
    // the whole read, since a skipped button would shift the rest and break the count.
    std::optional<std::vector<CustomButton>> buttons(const value& v) {
        const array_object* a = array_of(v, "buttons");
        if (a == nullptr) return std::nullopt;
        if (a->is_raw()) fail("buttons is not an array of CustomButton");
        std::vector<CustomButton> out;
        out.reserve(a->items.size());
        for (std::size_t j = 0; j < a->items.size(); ++j) {
            const std::string what = "buttons[" + std::to_string(j) + "]";
            const object* o = msg_.deref(a->items[j]);
            const class_object* c = o ? o->as_class() : nullptr;
            if (c == nullptr || c->info->name != "CustomButton") fail(what + " is not a CustomButton");
            // Throws instead of returning null, so the result can be used directly. The lookup is
            // repeated per button because each object brings its own class description.
            auto member = [&](std::string_view name) -> const value& {
                const value* m = c->member(name);
                if (m == nullptr) fail("class CustomButton has no member " + std::string(name));
                return *m;
            };
            CustomButton b;
            b.pos_x = single_of(member("pos_x"), what + ".pos_x");
            b.pos_y = single_of(member("pos_y"), what + ".pos_y");
            b.objs_indexies = ints(member("objs_indexies"), what + ".objs_indexies");
            b.directs = ints(member("directs"), what + ".directs");
            b.ico = int32_of(member("ico"), what + ".ico");
            out.push_back(std::move(b));
        }
        return out;
    }
};

}  // namespace

result<machine> read_machine(const message& msg) {
    try {
        return machine_reader(msg).run();
    } catch (const not_a_machine& e) {
        return error{e.message};
    } catch (const std::bad_alloc&) {
        return error{"out of memory while reading a machine"};
    }
}

result<machine> read_machine(std::span<const std::uint8_t> bytes) {
    auto msg = decode_borrowed(bytes);  // dropped before `bytes` is
    if (!msg) return msg.failure();
    // The machine copies its text and arrays, so it stays valid after both the message and bytes
    // are gone.
    return read_machine(*msg);
}

// ---- comparison ---------------------------------------------------------------

namespace {

// Compares text, not pointers, so a machine with shared strings equals one that holds separate
// copies. A null element matches only null, not an empty string.
bool same_strings(const std::optional<std::vector<shared_string>>& a,
                  const std::optional<std::vector<shared_string>>& b) {
    if (a.has_value() != b.has_value()) return false;
    if (!a) return true;
    if (a->size() != b->size()) return false;
    for (std::size_t i = 0; i < a->size(); ++i) {
        const auto& x = (*a)[i];
        const auto& y = (*b)[i];
        if (bool(x) != bool(y) || (x && *x != *y)) return false;
    }
    return true;
}

bool same_floats(const std::optional<std::vector<float>>& a, const std::optional<std::vector<float>>& b) {
    if (a.has_value() != b.has_value()) return false;
    if (!a) return true;
    // Bitwise, so that NaN equals itself and -0 differs from 0.
    return a->size() == b->size() && (a->empty() || std::memcmp(a->data(), b->data(), a->size() * sizeof(float)) == 0);
}

}  // namespace

// Equality of stored values, which makes it fit for checking a round trip. An absent array differs
// from an empty one throughout, although check_machine may accept both.
bool same_content(const machine& a, const machine& b) {
    if (a.obj_count != b.obj_count || a.custom_buttons_count != b.custom_buttons_count) return false;
    if (!same_strings(a.object_tupe, b.object_tupe) || !same_strings(a.block_id, b.block_id)) return false;
    if (!same_floats(a.obj_pos_x, b.obj_pos_x) || !same_floats(a.obj_pos_y, b.obj_pos_y) ||
        !same_floats(a.obj_pos_z, b.obj_pos_z) || !same_floats(a.obj_rot_x, b.obj_rot_x) ||
        !same_floats(a.obj_rot_y, b.obj_rot_y) || !same_floats(a.obj_rot_z, b.obj_rot_z) ||
        !same_floats(a.color_r, b.color_r) || !same_floats(a.color_g, b.color_g) || !same_floats(a.color_b, b.color_b))
        return false;
    if (a.chaild_of != b.chaild_of) return false;
    if (a.buttons.has_value() != b.buttons.has_value()) return false;
    if (a.buttons) {
        if (a.buttons->size() != b.buttons->size()) return false;
        for (std::size_t j = 0; j < a.buttons->size(); ++j) {
            const auto& x = (*a.buttons)[j];
            const auto& y = (*b.buttons)[j];
            // Bitwise like same_floats, so button positions follow the same rule for NaN and
            // signed zero as the pose arrays.
            if (std::memcmp(&x.pos_x, &y.pos_x, 4) != 0 || std::memcmp(&x.pos_y, &y.pos_y, 4) != 0 ||
                x.objs_indexies != y.objs_indexies || x.directs != y.directs || x.ico != y.ico)
                return false;
        }
    }
    return true;
}

}  // namespace gy::nrbf
