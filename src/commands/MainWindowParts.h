#pragma once
// The objects the subsystems keep with the main window, one of each type:
// their dialogs, made once and hidden between uses, and the small structs
// through which their commands reach them. A subsystem finds its own by
// type; a test puts in what it needs in place of the program's windows.
//
// Objects handed over with Own are destroyed in the reverse order of their
// handing over, when the main window goes, before it writes its own
// settings.
#include <memory>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <utility>
#include <vector>

namespace mavora {

class MainWindowParts {
public:
    MainWindowParts() = default;
    ~MainWindowParts() { Clear(); }
    MainWindowParts(const MainWindowParts&) = delete;
    MainWindowParts& operator=(const MainWindowParts&) = delete;

    // The part of type T; none yet: a new T{}, owned here.
    template <typename T>
    T& Get()
    {
        if (T* found = Find<T>()) {
            return *found;
        }
        return Own(std::make_unique<T>());
    }

    // The part of type T, or null.
    template <typename T>
    T* Find() const
    {
        const auto found = m_byType.find(std::type_index(typeid(T)));
        return found == m_byType.end() ? nullptr : static_cast<T*>(found->second);
    }

    // Makes part the one of type T; the caller keeps owning it and must
    // outlive its use, or Put(nullptr) first.
    template <typename T>
    void Put(T* part)
    {
        if (part == nullptr) {
            m_byType.erase(std::type_index(typeid(T)));
        } else {
            m_byType[std::type_index(typeid(T))] = part;
        }
    }

    // Takes part over and makes it the one of type T.
    template <typename T>
    T& Own(std::unique_ptr<T> part)
    {
        T& kept = *part;
        m_owned.push_back(std::shared_ptr<void>(std::move(part)));
        Put<T>(&kept);
        return kept;
    }

    // Forgets every part and destroys the owned ones, last handed over first.
    void Clear()
    {
        m_byType.clear();
        while (!m_owned.empty()) {
            m_owned.pop_back();
        }
    }

private:
    std::unordered_map<std::type_index, void*> m_byType;
    std::vector<std::shared_ptr<void>> m_owned;
};

}  // namespace mavora
