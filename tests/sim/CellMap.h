#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <stdexcept>
#include <utility>
#include <vector>

namespace tervo::sim {

using Cell = std::array<uint8_t, 4>;

// A unit's cells by (memory type, cell number), kept in one sorted array: a map with the interface the
// tests use of std::map, ordered alike. A simulated unit holds thousands of cells that the tests fill in
// order, copy whole (a power cycle, a unit put back as it was) and look up one by one; one block of
// memory does that without an allocation per cell, which under the sanitizers costs more than the
// lookups themselves.
class CellMap {
public:
    using key_type = std::pair<int, int>;
    using mapped_type = Cell;
    using value_type = std::pair<key_type, Cell>;
    using iterator = std::vector<value_type>::iterator;
    using const_iterator = std::vector<value_type>::const_iterator;

    CellMap() = default;
    CellMap(std::initializer_list<value_type> cells) {
        for (const value_type& c : cells)
            (*this)[c.first] = c.second;
    }

    iterator begin() { return cells_.begin(); }
    iterator end() { return cells_.end(); }
    const_iterator begin() const { return cells_.begin(); }
    const_iterator end() const { return cells_.end(); }
    size_t size() const { return cells_.size(); }
    bool empty() const { return cells_.empty(); }
    void clear() { cells_.clear(); }

    iterator find(const key_type& key) {
        const iterator it = lowerBound(key);
        return it != cells_.end() && it->first == key ? it : cells_.end();
    }
    const_iterator find(const key_type& key) const {
        const const_iterator it = lowerBound(key);
        return it != cells_.end() && it->first == key ? it : cells_.end();
    }
    size_t count(const key_type& key) const { return find(key) != end() ? 1 : 0; }
    bool contains(const key_type& key) const { return find(key) != end(); }

    Cell& at(const key_type& key) {
        const iterator it = find(key);
        if (it == cells_.end())
            throw std::out_of_range("CellMap::at: no such cell");
        return it->second;
    }
    const Cell& at(const key_type& key) const {
        const const_iterator it = find(key);
        if (it == cells_.end())
            throw std::out_of_range("CellMap::at: no such cell");
        return it->second;
    }

    // The cell, made (all zero, as std::map makes it) when the unit held none. Cells set in order go at
    // the end without moving the others.
    Cell& operator[](const key_type& key) {
        if (cells_.empty() || cells_.back().first < key) {
            cells_.emplace_back(key, Cell{});
            return cells_.back().second;
        }
        const iterator it = lowerBound(key);
        if (it != cells_.end() && it->first == key)
            return it->second;
        return cells_.insert(it, value_type(key, Cell{}))->second;
    }

    // Adds the cell when the unit held none; as std::map's, it leaves a cell held alone.
    std::pair<iterator, bool> emplace(const key_type& key, const Cell& cell) {
        const iterator it = lowerBound(key);
        if (it != cells_.end() && it->first == key)
            return {it, false};
        return {cells_.insert(it, value_type(key, cell)), true};
    }
    std::pair<iterator, bool> insert(const value_type& v) { return emplace(v.first, v.second); }

    size_t erase(const key_type& key) {
        const iterator it = find(key);
        if (it == cells_.end())
            return 0;
        cells_.erase(it);
        return 1;
    }
    iterator erase(const_iterator it) { return cells_.erase(it); }

    friend bool operator==(const CellMap& a, const CellMap& b) { return a.cells_ == b.cells_; }

private:
    static bool keyLess(const value_type& v, const key_type& key) { return v.first < key; }
    iterator lowerBound(const key_type& key) { return std::lower_bound(cells_.begin(), cells_.end(), key, keyLess); }
    const_iterator lowerBound(const key_type& key) const {
        return std::lower_bound(cells_.begin(), cells_.end(), key, keyLess);
    }

    std::vector<value_type> cells_;
};

} // namespace tervo::sim
