#pragma once
// A bounded list with its storage allocated once, zero-filled, for the static
// tables of fixed capacity (texture list, sample list, parsed events, ...).
#include <cstddef>
#include <cstdint>
#include <memory>

template <typename T>
class static_array {
public:
    explicit static_array(int32_t capacity)
        : capacity_(capacity > 0 ? capacity : 0),
          storage_(std::make_unique<T[]>(static_cast<std::size_t>(capacity_))) {}

    // At exit the list reads as unusable: capacity and count -1.
    ~static_array() {
        capacity_ = -1;
        count_ = -1;
        storage_.reset();
    }

    static_array(const static_array&) = delete;
    static_array& operator=(const static_array&) = delete;

    // Appends at index count; a full list refuses (false) rather than writing past its storage.
    bool add(const T& value) {
        if (count_ < 0 || count_ >= capacity_) return false;
        storage_[static_cast<std::size_t>(count_)] = value;
        ++count_;
        return true;
    }

    bool full() const { return count_ >= capacity_; }
    int32_t count() const { return count_; }
    int32_t capacity() const { return capacity_; }

    // Forgets the elements; the storage keeps its values until overwritten.
    void clear() { count_ = 0; }
    // Drops the last element, when there is one.
    void remove_last() {
        if (count_ > 0) --count_;
    }

    T& operator[](int32_t index) { return storage_[static_cast<std::size_t>(index)]; }
    const T& operator[](int32_t index) const { return storage_[static_cast<std::size_t>(index)]; }

    T* begin() { return storage_.get(); }
    T* end() { return storage_.get() + (count_ > 0 ? count_ : 0); }
    const T* begin() const { return storage_.get(); }
    const T* end() const { return storage_.get() + (count_ > 0 ? count_ : 0); }

private:
    int32_t capacity_ = 0;
    int32_t count_ = 0;
    std::unique_ptr<T[]> storage_;
};
