#pragma once

#include <cstddef>
#include <memory>
#include <vector>

namespace orvek {

// An append-only array in fixed chunks of 2^kChunkBits elements: growing never moves what it
// holds, so an append costs the same at any size (a new chunk is one allocation, untouched
// until written). T must be trivially copyable.
template <typename T, unsigned kChunkBits = 16>
class ChunkedArray {
public:
    static constexpr std::size_t kChunkSize = std::size_t{1} << kChunkBits;

    void push_back(const T& value)
    {
        if ((m_size & (kChunkSize - 1)) == 0 && m_size / kChunkSize == m_chunks.size())
            m_chunks.push_back(std::make_unique_for_overwrite<T[]>(kChunkSize));
        m_chunks[m_size >> kChunkBits][m_size & (kChunkSize - 1)] = value;
        ++m_size;
    }

    const T& operator[](std::size_t index) const { return m_chunks[index >> kChunkBits][index & (kChunkSize - 1)]; }
    T& operator[](std::size_t index) { return m_chunks[index >> kChunkBits][index & (kChunkSize - 1)]; }

    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    const T& back() const { return (*this)[m_size - 1]; }

    // Drops the last elements, keeping the chunks for reuse.
    void resize_down(std::size_t size)
    {
        if (size < m_size) m_size = size;
    }

    void clear()
    {
        std::vector<std::unique_ptr<T[]>>().swap(m_chunks);
        m_size = 0;
    }

    std::size_t capacityBytes() const { return m_chunks.size() * kChunkSize * sizeof(T); }

private:
    std::vector<std::unique_ptr<T[]>> m_chunks;
    std::size_t m_size = 0;
};

}  // namespace orvek
