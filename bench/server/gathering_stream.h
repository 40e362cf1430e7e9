// A page's TCP stream, with its writes gathered: everything the WebSocket
// writes to it while the server handles one batch of work (a frame and the
// status broadcast to every page, a hover answer) leaves in one send. Under
// Wine each send is two round trips through the Wine server, which every
// process of the bench shares, so with many pages open the sends, not the
// bytes, are what the server pays for.
//
// A write completes at once while what is gathered stays under
// `max_gathered_bytes`; beyond that it completes when the gathered bytes
// have gone, so a page that does not read holds back its own writes and
// nobody else's.
//
// A send goes straight to the socket when it takes the bytes at once, and
// waits in Asio's reactor only for what it does not take: the select
// reactor wakes itself for every operation it is given (a send on a socket
// pair of its own, more Wine server calls and another select round), which
// with sixty busy pages cost as many Wine server calls as the sends.
// Include before <windows.h> (Asio brings in WinSock 2).
#pragma once

#include <utility>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket/teardown.hpp>

#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace live {

class GatheringStream {
public:
    using next_layer_type = boost::beast::tcp_stream;
    using executor_type = next_layer_type::executor_type;
    static constexpr size_t max_gathered_bytes = 256 * 1024;

    explicit GatheringStream(boost::asio::ip::tcp::socket socket) : next_(std::move(socket)) {
        boost::beast::error_code ignored; // a socket that cannot be non-blocking sends through the reactor every time
        next_.socket().non_blocking(true, ignored);
    }

    // What owns this stream, kept alive while a send it planned is pending.
    void owned_by(std::weak_ptr<void> owner) { owner_ = std::move(owner); }

    executor_type get_executor() { return next_.get_executor(); }
    next_layer_type& next_layer() { return next_; }
    const next_layer_type& next_layer() const { return next_; }

    template <class Buffers, class Token>
    auto async_read_some(const Buffers& buffers, Token&& token) {
        return next_.async_read_some(buffers, std::forward<Token>(token));
    }

    template <class Buffers, class Token>
    auto async_write_some(const Buffers& buffers, Token&& token) {
        return boost::asio::async_initiate<Token, void(boost::beast::error_code, size_t)>(
            [this](auto handler, const Buffers& data) { gather(data, std::move(handler)); }, token, buffers);
    }

private:
    using Done = std::function<void(boost::beast::error_code, size_t)>;

    template <class Buffers, class Handler>
    void gather(const Buffers& buffers, Handler handler) {
        const size_t size = boost::asio::buffer_size(buffers);
        if (failed_) {
            return boost::asio::post(get_executor(), [handler = std::move(handler), failed = failed_]() mutable {
                handler(failed, 0);
            });
        }
        for (auto piece = boost::asio::buffer_sequence_begin(buffers); piece != boost::asio::buffer_sequence_end(buffers);
             ++piece) {
            const boost::asio::const_buffer bytes(*piece);
            gathered_.append(static_cast<const char*>(bytes.data()), bytes.size());
        }
        // A handler is copied into a std::function: Beast's are (they hold a shared pointer and state).
        Done done = [handler = std::make_shared<Handler>(std::move(handler))](boost::beast::error_code failed, size_t n) {
            (*handler)(failed, n);
        };
        plan_flush();
        if (gathered_.size() + sending_.size() > max_gathered_bytes) {
            held_ = std::move(done);
            held_size_ = size;
        } else {
            ++writers_going_on_;
            boost::asio::post(get_executor(), [this, done = std::move(done), size, owner = owner_.lock()] {
                --writers_going_on_;
                done({}, size);
            });
        }
    }

    void plan_flush() {
        if (flush_planned_ || sending_in_progress_) return;
        flush_planned_ = true;
        boost::asio::post(get_executor(), [this, owner = owner_.lock()] { flush(); });
    }

public:
    // Runs `then` once everything written so far has gone (or cannot go).
    void when_sent(std::function<void()> then) {
        if (failed_ || (gathered_.empty() && !sending_in_progress_)) {
            boost::asio::post(get_executor(), std::move(then));
            return;
        }
        sent_.push_back(std::move(then));
        plan_flush();
    }

private:
    void all_sent() {
        std::vector<std::function<void()>> waiting;
        waiting.swap(sent_);
        for (auto& then : waiting) then();
    }

    // Sends what was gathered; a write held back completes when it has gone.
    // A writer told its write is done may be about to write the next of its
    // queue: the send waits for it, so that what one turn gave a page leaves
    // in one send rather than one a message.
    void flush() {
        flush_planned_ = false;
        if (sending_in_progress_) return;
        if (writers_going_on_ > 0) return plan_flush();
        if (gathered_.empty()) return all_sent();
        sending_.swap(gathered_);
        sending_in_progress_ = true;
        auto sent = [this](boost::beast::error_code failed) {
            sending_in_progress_ = false;
            sending_.clear();
            if (failed) failed_ = failed;
            if (held_ && (failed_ || gathered_.size() <= max_gathered_bytes)) {
                Done done = std::move(held_);
                held_ = nullptr;
                done(failed_, failed_ ? 0 : held_size_);
            }
            if (!failed_ && !gathered_.empty()) return flush();
            all_sent();
        };
        boost::beast::error_code failed;
        const size_t at_once = next_.socket().non_blocking() ? next_.socket().write_some(boost::asio::buffer(sending_), failed) : 0;
        if (failed && failed != boost::asio::error::would_block) return sent(failed);
        if (at_once == sending_.size()) return sent({});
        // The rest waits until the page's socket takes it.
        boost::asio::async_write(next_, boost::asio::buffer(sending_) + at_once,
                                 [sent, owner = owner_.lock()](boost::beast::error_code failed, size_t) { sent(failed); });
    }

    next_layer_type next_;
    std::weak_ptr<void> owner_;
    std::string gathered_;
    std::string sending_;
    bool sending_in_progress_ = false;
    bool flush_planned_ = false;
    int writers_going_on_ = 0; // writes completed whose writers have not yet gone on
    boost::beast::error_code failed_;
    Done held_;
    size_t held_size_ = 0;
    std::vector<std::function<void()>> sent_; // waiting for what is written to go
};

// What a WebSocket needs of its stream to close it: its socket's teardown.
inline void teardown(boost::beast::role_type role, GatheringStream& stream, boost::beast::error_code& failed) {
    using boost::beast::websocket::teardown;
    teardown(role, stream.next_layer(), failed);
}

// ...after what was written before it, the closing frame included, has gone.
template <class Handler>
void async_teardown(boost::beast::role_type role, GatheringStream& stream, Handler&& handler) {
    auto held = std::make_shared<std::decay_t<Handler>>(std::forward<Handler>(handler));
    stream.when_sent([role, &stream, held] {
        using boost::beast::websocket::async_teardown;
        async_teardown(role, stream.next_layer(), std::move(*held));
    });
}

} // namespace live
