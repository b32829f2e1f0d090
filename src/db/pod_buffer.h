/*
 * Keeps trivially copyable values in one malloc'd block that only grows: push_back doubles
 * capacity starting from 16, reserve resizes to an exact count, and clear keeps the block for
 * reuse. Copies duplicate only the live elements with memcpy, while moves swap the three fields
 * and leave the source empty.
 */
#pragma once

#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

namespace db {

// A growing array of plain values (offsets) that grows with realloc: a big
// one is moved by the kernel (mremap) instead of being copied next to its
// old self, so reading a large result never holds its offsets twice.
template <class T> class PodBuffer
{
    // memcpy, realloc and the plain stores below are sound only for such types, and no element
    // constructor or destructor ever runs.
    static_assert(std::is_trivially_copyable_v<T>);

public:
    PodBuffer() = default;
    ~PodBuffer() { std::free(data_); }
    // The copy gets exactly other.size_ elements of capacity, not other's capacity.
    PodBuffer(const PodBuffer& other) { *this = other; }
    PodBuffer& operator=(const PodBuffer& other)
    {
        if (this != &other) {
            clear();
            reserve(other.size_);
            if (other.size_)
                std::memcpy(data_, other.data_, other.size_ * sizeof(T));
            size_ = other.size_;
        }
        return *this;
    }
    PodBuffer(PodBuffer&& other) noexcept { swap(other); }
    PodBuffer& operator=(PodBuffer&& other) noexcept
    {
        PodBuffer(std::move(other)).swap(*this);
        return *this;
    }
    void swap(PodBuffer& other) noexcept
    {
        std::swap(data_, other.data_);
        std::swap(size_, other.size_);
        std::swap(capacity_, other.capacity_);
    }

    bool empty() const { return size_ == 0; }
    size_t size() const { return size_; }
    size_t capacity() const { return capacity_; }
    const T& operator[](size_t i) const { return data_[i]; }
    T& operator[](size_t i) { return data_[i]; }
    T& back() { return data_[size_ - 1]; }
    const T& back() const { return data_[size_ - 1]; }

    // Keeps capacity and memory, so refilling costs no allocation.
    void clear() { size_ = 0; }
    void assign(size_t count, T value)
    {
        clear();
        reserve(count);
        for (size_t i = 0; i < count; ++i)
            data_[i] = value;
        size_ = count;
    }
    void reserve(size_t count)
    {
        if (count <= capacity_)
            return;
        // A failed realloc leaves the old block in place, so the buffer is unchanged when
        // bad_alloc is thrown.
        void* grown = std::realloc(data_, count * sizeof(T));
        if (!grown)
            throw std::bad_alloc();
        data_ = static_cast<T*>(grown);
        capacity_ = count;
    }
    void push_back(T value)
    {
        // Capacity goes 0, 16, 32, 64 and onward, so n pushes need about log2(n) reallocs.
        if (size_ == capacity_)
            reserve(capacity_ < 16 ? 16 : capacity_ * 2);
        data_[size_++] = value;
    }

private:
    T* data_ = nullptr;
    size_t size_ = 0;
    size_t capacity_ = 0;
};

} // namespace db
