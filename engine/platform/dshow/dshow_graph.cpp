// The filter graph manager: membership, connection, rendering, running with a
// clock or without, completion events, seeking and audio settings; and the
// classes COM makes.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>

#include "platform/dshow/dshow_registry.h"
#include "platform/os/os.h"

namespace {

std::atomic<uint64_t> g_waitCalls{0};

// The clock: the performance counter (the engine's clock) in 100 ns units.
class SystemClock final : public IReferenceClock, public D_CUnknown {
 public:
  SystemClock() : D_CUnknown("SystemClock") {}
  D_DECLARE_IUNKNOWN
  HRESULT NonDelegatingQueryInterface(const GUID& iid, void** out) override {
    if (iid == IID_IUnknown) return GetInterface(static_cast<IReferenceClock*>(this), out);
    return D_CUnknown::NonDelegatingQueryInterface(iid, out);
  }
  HRESULT GetTime(REFERENCE_TIME* t) override {
    if (!t) return E_POINTER;
    int64_t count = 0, freq = 0;
    if (!QueryPerformanceCounter(&count) || !QueryPerformanceFrequency(&freq) || freq <= 0) return E_FAIL;
    *t = count / freq * 10000000 + count % freq * 10000000 / freq;
    return S_OK;
  }
};

std::vector<IPin*> Pins(IBaseFilter* f) {
  std::vector<IPin*> out;
  IEnumPins* e = nullptr;
  if (FAILED(f->EnumPins(&e)) || !e) return out;
  IPin* p = nullptr;
  ULONG got = 0;
  while (e->Next(1, &p, &got) == S_OK && got == 1) out.push_back(p);
  e->Release();
  return out;
}

void ReleaseAll(std::vector<IPin*>& pins) {
  for (IPin* p : pins) p->Release();
  pins.clear();
}

PIN_DIRECTION Direction(IPin* p) {
  PIN_DIRECTION d = PINDIR_INPUT;
  p->QueryDirection(&d);
  return d;
}

IBaseFilter* OwnerOf(IPin* p) {
  PIN_INFO info{};
  if (FAILED(p->QueryPinInfo(&info))) return nullptr;
  info.pFilter->Release();  // the caller holds the pin, which holds the filter
  return info.pFilter;
}

class FilterGraph final : public IGraphBuilder,
                          public IMediaControl,
                          public IMediaEvent,
                          public IMediaFilter,
                          public IMediaSeeking,
                          public IBasicAudio,
                          public IMediaEventSink,
                          public D_CUnknown {
 public:
  FilterGraph() : D_CUnknown("FilterGraph"), done_(CreateOsEvent(true, false)) {
    clock_ = new SystemClock();
    clock_->AddRef();
  }
  ~FilterGraph() override {
    Stop();
    // Connections hold filters: break them first.
    for (auto& e : filters_) {
      std::vector<IPin*> pins = Pins(e.filter);
      for (IPin* p : pins) p->Disconnect();
      ReleaseAll(pins);
    }
    for (auto& e : filters_) {
      e.filter->JoinFilterGraph(nullptr, nullptr);
      e.filter->Release();
    }
    if (clock_) clock_->Release();
    CloseOsEvent(done_);
  }
  D_DECLARE_IUNKNOWN

  HRESULT NonDelegatingQueryInterface(const GUID& iid, void** out) override {
    if (iid == IID_IUnknown || iid == IID_IGraphBuilder || iid == IID_IFilterGraph)
      return GetInterface(static_cast<IGraphBuilder*>(this), out);
    if (iid == IID_IMediaControl) return GetInterface(static_cast<IMediaControl*>(this), out);
    if (iid == IID_IMediaEvent) return GetInterface(static_cast<IMediaEvent*>(this), out);
    if (iid == IID_IMediaFilter) return GetInterface(static_cast<IMediaFilter*>(this), out);
    if (iid == IID_IMediaSeeking) return GetInterface(static_cast<IMediaSeeking*>(this), out);
    if (iid == IID_IBasicAudio) return GetInterface(static_cast<IBasicAudio*>(this), out);
    if (iid == IID_IMediaEventSink) return GetInterface(static_cast<IMediaEventSink*>(this), out);
    return D_CUnknown::NonDelegatingQueryInterface(iid, out);
  }

  // ---- IFilterGraph ----
  HRESULT AddFilter(IBaseFilter* f, const char16_t* name) override {
    if (!f) return E_POINTER;
    std::lock_guard<std::recursive_mutex> l(lock_);
    for (auto& e : filters_)
      if (e.filter == f) return E_INVALIDARG;
    std::u16string n = name ? name : u"";
    for (int k = 1; std::any_of(filters_.begin(), filters_.end(), [&](const Entry& e) { return e.name == n; }); ++k) {
      char buf[16];
      std::snprintf(buf, sizeof buf, " %04d", k);
      n = (name ? name : u"");
      for (const char* c = buf; *c; ++c) n += static_cast<char16_t>(*c);
    }
    const HRESULT hr = f->JoinFilterGraph(this, n.c_str());
    if (FAILED(hr)) return hr;
    f->AddRef();
    if (clock_) f->SetSyncSource(clock_);
    filters_.push_back(Entry{f, n});
    return S_OK;
  }

  HRESULT RemoveFilter(IBaseFilter* f) override {
    std::lock_guard<std::recursive_mutex> l(lock_);
    for (size_t i = 0; i < filters_.size(); ++i) {
      if (filters_[i].filter != f) continue;
      f->Stop();
      std::vector<IPin*> pins = Pins(f);
      for (IPin* p : pins) {
        IPin* other = nullptr;
        if (p->ConnectedTo(&other) == S_OK) {
          other->Disconnect();
          other->Release();
        }
        p->Disconnect();
      }
      ReleaseAll(pins);
      f->JoinFilterGraph(nullptr, nullptr);
      filters_.erase(filters_.begin() + static_cast<long>(i));
      f->Release();
      return S_OK;
    }
    return VFW_E_NOT_FOUND;
  }

  HRESULT EnumFilters(IEnumFilters** out) override {
    if (!out) return E_POINTER;
    std::lock_guard<std::recursive_mutex> l(lock_);
    std::vector<IBaseFilter*> v;
    for (auto& e : filters_) v.push_back(e.filter);
    auto* en = new (std::nothrow) D_CEnumFilters(std::move(v));
    if (!en) return E_OUTOFMEMORY;
    return GetInterface(static_cast<IEnumFilters*>(en), reinterpret_cast<void**>(out));
  }

  HRESULT ConnectDirect(IPin* out, IPin* in, const AM_MEDIA_TYPE* mt) override {
    if (!out || !in) return E_POINTER;
    if (state_ != State_Stopped) return VFW_E_NOT_STOPPED;
    return out->Connect(in, mt);
  }

  HRESULT Disconnect(IPin* pin) override {
    if (!pin) return E_POINTER;
    if (state_ != State_Stopped) return VFW_E_NOT_STOPPED;
    return pin->Disconnect();
  }

  // ---- IGraphBuilder ----
  HRESULT Connect(IPin* out, IPin* in) override {
    if (!out || !in) return E_POINTER;
    std::lock_guard<std::recursive_mutex> l(lock_);
    if (SUCCEEDED(ConnectDirect(out, in, nullptr))) return S_OK;
    for (const MediaRegistryEntry* r : GetMediaRegistry()) {
      if (r->merit <= MERIT_DO_NOT_USE || r->matches) continue;
      IBaseFilter* f = NewFilter(r);
      if (!f) continue;
      bool ok = false;
      if (ConnectToInput(out, f)) {
        std::vector<IPin*> pins = Pins(f);
        for (IPin* p : pins) {
          IPin* c = nullptr;
          if (Direction(p) == PINDIR_OUTPUT && p->ConnectedTo(&c) != S_OK && SUCCEEDED(ConnectDirect(p, in, nullptr))) {
            ok = true;
            break;
          }
          if (c) c->Release();
        }
        ReleaseAll(pins);
      }
      if (ok) {
        f->Release();
        return S_OK;
      }
      RemoveFilter(f);
      f->Release();
    }
    return VFW_E_CANNOT_CONNECT;
  }

  HRESULT Render(IPin* out) override {
    if (!out) return E_POINTER;
    std::lock_guard<std::recursive_mutex> l(lock_);
    if (state_ != State_Stopped) return VFW_E_NOT_STOPPED;
    return RenderPin(out, 0);
  }

  HRESULT RenderFile(const char16_t* path, const char16_t*) override {
    if (!path) return E_POINTER;
    std::string utf8;
    for (const char16_t* p = path; *p; ++p) {
      char16_t c[2] = {*p, 0};
      char buf[8] = {};
      if (WideCharToMultiByte(65001, c, 1, buf, sizeof buf) <= 0) return VFW_E_NOT_FOUND;
      utf8 += buf;
    }
    uint8_t head[64] = {};
    size_t n = 0;
    if (FILE* fp = std::fopen(utf8.c_str(), "rb")) {
      n = std::fread(head, 1, sizeof head, fp);
      std::fclose(fp);
    } else {
      return VFW_E_NOT_FOUND;
    }
    std::lock_guard<std::recursive_mutex> l(lock_);
    for (const MediaRegistryEntry* r : GetMediaRegistry()) {
      if (!r->matches || !r->matches(head, n)) continue;
      IBaseFilter* src = CreateFileSource(utf8.c_str(), r->subtype);
      if (!src) return VFW_E_NOT_FOUND;
      HRESULT hr = AddFilter(src, path);
      if (SUCCEEDED(hr)) {
        std::vector<IPin*> pins = Pins(src);
        hr = pins.empty() ? VFW_E_CANNOT_RENDER : RenderPin(pins[0], 0);
        ReleaseAll(pins);
        if (FAILED(hr)) RemoveFilter(src);
      }
      src->Release();
      return hr;
    }
    return VFW_E_UNSUPPORTED_STREAM;
  }

  // ---- IMediaControl ----
  HRESULT Run() override {
    std::lock_guard<std::recursive_mutex> l(lock_);
    if (state_ == State_Running) return S_OK;
    if (state_ == State_Stopped) {
      const HRESULT hr = Pause();
      if (FAILED(hr)) return hr;
    }
    REFERENCE_TIME now = 0;
    if (clock_) clock_->GetTime(&now);
    start_ = now - pausedAt_;
    for (IBaseFilter* f : DownstreamFirst()) f->Run(start_);
    state_ = State_Running;
    return S_OK;
  }

  HRESULT Pause() override {
    std::lock_guard<std::recursive_mutex> l(lock_);
    if (state_ == State_Paused) return S_OK;
    if (state_ == State_Stopped) {
      ResetCompletion();
      pausedAt_ = 0;
    } else if (clock_) {
      REFERENCE_TIME now = 0;
      clock_->GetTime(&now);
      pausedAt_ = now - start_;
    }
    for (IBaseFilter* f : DownstreamFirst()) {
      const HRESULT hr = f->Pause();
      if (FAILED(hr)) {
        Stop();
        return hr;
      }
    }
    state_ = State_Paused;
    return S_OK;
  }

  HRESULT Stop() override {
    std::lock_guard<std::recursive_mutex> l(lock_);
    // Downstream first: a stopped renderer lets a source's thread go.
    for (IBaseFilter* f : DownstreamFirst()) f->Stop();
    state_ = State_Stopped;
    pausedAt_ = 0;
    return S_OK;
  }

  HRESULT GetState(uint32_t, FILTER_STATE* s) override {
    if (!s) return E_POINTER;
    *s = state_;
    return S_OK;
  }

  // ---- IMediaFilter ----
  HRESULT Run(REFERENCE_TIME) override { return Run(); }
  HRESULT SetSyncSource(IReferenceClock* clock) override {
    std::lock_guard<std::recursive_mutex> l(lock_);
    if (state_ != State_Stopped) return VFW_E_NOT_STOPPED;
    if (clock) clock->AddRef();
    if (clock_) clock_->Release();
    clock_ = clock;
    for (auto& e : filters_) e.filter->SetSyncSource(clock);
    return S_OK;
  }
  HRESULT GetSyncSource(IReferenceClock** clock) override {
    if (!clock) return E_POINTER;
    *clock = clock_;
    if (clock_) clock_->AddRef();
    return S_OK;
  }

  // ---- IMediaEvent ----
  HRESULT WaitForCompletion(uint32_t ms, int32_t* code) override {
    ++g_waitCalls;
    if (!code) return E_POINTER;
    *code = 0;
    if (WaitOsEvent(done_, ms) != WAIT_OBJECT_0) return E_ABORT;
    *code = doneCode_.load();
    return S_OK;
  }

  // ---- IMediaEventSink ----
  HRESULT Notify(int32_t code, intptr_t, intptr_t) override {
    if (code == EC_ERRORABORT) {
      doneCode_ = EC_ERRORABORT;
      SetOsEvent(done_);
    } else if (code == EC_COMPLETE) {
      if (++completions_ >= renderers_.load() && doneCode_ == 0) {
        doneCode_ = EC_COMPLETE;
        SetOsEvent(done_);
      }
    }
    return S_OK;
  }

  // ---- IMediaSeeking ----
  HRESULT GetDuration(REFERENCE_TIME* out) override { return FromRenderers([&](IMediaSeeking* s) { return s->GetDuration(out); }); }
  HRESULT GetStopPosition(REFERENCE_TIME* out) override {
    return FromRenderers([&](IMediaSeeking* s) { return s->GetStopPosition(out); });
  }
  HRESULT GetCurrentPosition(REFERENCE_TIME* out) override {
    if (!out) return E_POINTER;
    std::lock_guard<std::recursive_mutex> l(lock_);
    REFERENCE_TIME pos = 0;
    if (clock_ && state_ != State_Stopped) {
      REFERENCE_TIME now = 0;
      clock_->GetTime(&now);
      pos = state_ == State_Running ? now - start_ : pausedAt_;
    } else {
      for (IMediaSeeking* s : RendererSeeking()) {
        REFERENCE_TIME p = 0;
        if (SUCCEEDED(s->GetCurrentPosition(&p))) pos = std::max(pos, p);
        s->Release();
      }
    }
    pos += seekBase_;
    REFERENCE_TIME stop = 0;
    if (doneCode_ == EC_COMPLETE && SUCCEEDED(GetStopPosition(&stop))) pos = stop;
    if (SUCCEEDED(GetStopPosition(&stop)) && pos > stop) pos = stop;
    *out = pos;
    return S_OK;
  }
  HRESULT SetPositions(REFERENCE_TIME* cur, uint32_t cf, REFERENCE_TIME* stop, uint32_t sf) override {
    std::lock_guard<std::recursive_mutex> l(lock_);
    const FILTER_STATE was = state_;
    if (was != State_Stopped) Stop();
    const HRESULT hr = FromRenderers([&](IMediaSeeking* s) { return s->SetPositions(cur, cf, stop, sf); });
    if (cur && (cf & AM_SEEKING_AbsolutePositioning)) seekBase_ = *cur;
    if (was == State_Running) Run();
    if (was == State_Paused) Pause();
    return hr;
  }

  // ---- IBasicAudio: always there; applied to every filter that has one ----
  HRESULT put_Volume(int32_t v) override {
    if (v < -10000 || v > 0) return E_INVALIDARG;
    volume_ = v;
    return ForAudio([&](IBasicAudio* a) { return a->put_Volume(v); });
  }
  HRESULT get_Volume(int32_t* v) override {
    if (!v) return E_POINTER;
    *v = volume_;
    return S_OK;
  }
  HRESULT put_Balance(int32_t b) override {
    if (b < -10000 || b > 10000) return E_INVALIDARG;
    balance_ = b;
    return ForAudio([&](IBasicAudio* a) { return a->put_Balance(b); });
  }
  HRESULT get_Balance(int32_t* b) override {
    if (!b) return E_POINTER;
    *b = balance_;
    return S_OK;
  }

 private:
  struct Entry {
    IBaseFilter* filter;
    std::u16string name;
  };

  IBaseFilter* NewFilter(const MediaRegistryEntry* r) {
    IBaseFilter* f = r->create();
    if (!f) return nullptr;
    std::u16string name;
    for (const char* c = r->name; *c; ++c) name += static_cast<char16_t>(*c);
    if (FAILED(AddFilter(f, name.c_str()))) {
      f->Release();
      return nullptr;
    }
    return f;  // the caller's reference; the graph holds another
  }

  // Connects out to the filter's first free input.
  bool ConnectToInput(IPin* out, IBaseFilter* f) {
    std::vector<IPin*> pins = Pins(f);
    bool ok = false;
    for (IPin* p : pins) {
      IPin* c = nullptr;
      if (Direction(p) != PINDIR_INPUT) continue;
      if (p->ConnectedTo(&c) == S_OK) {
        c->Release();
        continue;
      }
      if (SUCCEEDED(ConnectDirect(out, p, nullptr))) {
        ok = true;
        break;
      }
    }
    ReleaseAll(pins);
    return ok;
  }

  // S_OK when everything below rendered, VFW_S_PARTIAL_RENDER when some output
  // below stayed free, a failure when out could not be connected.
  HRESULT RenderOutputs(IBaseFilter* f, int depth) {
    std::vector<IPin*> pins = Pins(f);
    int outputs = 0, rendered = 0;
    bool partial = false;
    for (IPin* p : pins) {
      if (Direction(p) != PINDIR_OUTPUT) continue;
      IPin* c = nullptr;
      if (p->ConnectedTo(&c) == S_OK) {
        c->Release();
        continue;
      }
      ++outputs;
      const HRESULT hr = RenderPin(p, depth + 1);
      if (SUCCEEDED(hr)) ++rendered;
      if (hr != S_OK) partial = true;
    }
    ReleaseAll(pins);
    if (outputs > 0 && rendered == 0) return VFW_E_CANNOT_RENDER;
    return partial ? VFW_S_PARTIAL_RENDER : S_OK;
  }

  HRESULT RenderPin(IPin* out, int depth) {
    if (depth > 16) return VFW_E_CANNOT_RENDER;
    // Free inputs of filters already in the graph; such a filter stays even
    // when its own outputs go nowhere.
    std::vector<IBaseFilter*> present;
    for (auto& e : filters_) present.push_back(e.filter);
    for (IBaseFilter* f : present) {
      if (f == OwnerOf(out)) continue;
      if (!ConnectToInput(out, f)) continue;
      const HRESULT hr = RenderOutputs(f, depth);
      return FAILED(hr) ? VFW_S_PARTIAL_RENDER : hr;
    }
    for (const MediaRegistryEntry* r : GetMediaRegistry()) {
      if (r->merit <= MERIT_DO_NOT_USE || r->matches) continue;
      IBaseFilter* f = NewFilter(r);
      if (!f) continue;
      if (ConnectToInput(out, f)) {
        const HRESULT hr = RenderOutputs(f, depth);
        if (SUCCEEDED(hr)) {
          f->Release();
          return hr;
        }
      }
      RemoveFilter(f);
      f->Release();
    }
    return VFW_E_CANNOT_RENDER;
  }

  // Filters ordered so that each comes before those that feed it.
  std::vector<IBaseFilter*> DownstreamFirst() {
    std::vector<IBaseFilter*> order, rest;
    for (auto& e : filters_) rest.push_back(e.filter);
    while (!rest.empty()) {
      bool moved = false;
      for (size_t i = 0; i < rest.size(); ++i) {
        bool ready = true;
        std::vector<IPin*> pins = Pins(rest[i]);
        for (IPin* p : pins) {
          IPin* c = nullptr;
          if (Direction(p) == PINDIR_OUTPUT && p->ConnectedTo(&c) == S_OK) {
            IBaseFilter* down = OwnerOf(c);
            c->Release();
            if (std::find(order.begin(), order.end(), down) == order.end()) ready = false;
          }
        }
        ReleaseAll(pins);
        if (ready) {
          order.push_back(rest[i]);
          rest.erase(rest.begin() + static_cast<long>(i));
          moved = true;
          break;
        }
      }
      if (!moved) {  // a loop: take the rest as they are
        order.insert(order.end(), rest.begin(), rest.end());
        break;
      }
    }
    return order;
  }

  // Renderers: a connected input and no output pins.
  std::vector<IBaseFilter*> Renderers() {
    std::vector<IBaseFilter*> out;
    for (auto& e : filters_) {
      std::vector<IPin*> pins = Pins(e.filter);
      bool hasOutput = false, connectedInput = false;
      for (IPin* p : pins) {
        if (Direction(p) == PINDIR_OUTPUT) {
          hasOutput = true;
        } else {
          IPin* c = nullptr;
          if (p->ConnectedTo(&c) == S_OK) {
            connectedInput = true;
            c->Release();
          }
        }
      }
      ReleaseAll(pins);
      if (!hasOutput && connectedInput) out.push_back(e.filter);
    }
    return out;
  }

  std::vector<IMediaSeeking*> RendererSeeking() {
    std::vector<IMediaSeeking*> out;
    for (IBaseFilter* f : Renderers()) {
      IMediaSeeking* s = nullptr;
      if (SUCCEEDED(f->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&s)))) out.push_back(s);
    }
    return out;
  }

  template <class F>
  HRESULT FromRenderers(F call) {
    std::lock_guard<std::recursive_mutex> l(lock_);
    HRESULT result = E_NOTIMPL;
    for (IMediaSeeking* s : RendererSeeking()) {
      if (FAILED(result)) result = call(s);
      s->Release();
    }
    return result;
  }

  template <class F>
  HRESULT ForAudio(F call) {
    std::lock_guard<std::recursive_mutex> l(lock_);
    for (auto& e : filters_) {
      IBasicAudio* a = nullptr;
      if (SUCCEEDED(e.filter->QueryInterface(IID_IBasicAudio, reinterpret_cast<void**>(&a)))) {
        call(a);
        a->Release();
      }
    }
    return S_OK;
  }

  void ResetCompletion() {
    ResetOsEvent(done_);
    doneCode_ = 0;
    completions_ = 0;
    renderers_ = static_cast<int>(Renderers().size());
  }

  std::recursive_mutex lock_;
  std::vector<Entry> filters_;
  IReferenceClock* clock_ = nullptr;
  FILTER_STATE state_ = State_Stopped;
  REFERENCE_TIME start_ = 0, pausedAt_ = 0, seekBase_ = 0;
  OsEvent* done_;
  std::atomic<int32_t> doneCode_{0};
  std::atomic<int> completions_{0}, renderers_{0};
  int32_t volume_ = 0, balance_ = 0;
};

class NullRenderer final : public D_CBaseRenderer {
 public:
  NullRenderer() : D_CBaseRenderer(CLSID_NullRenderer, "Null Renderer") {}
  HRESULT CheckMediaType(const D_CMediaType*) override { return S_OK; }
  HRESULT DoRenderSample(IMediaSample*) override { return S_OK; }
};

}  // namespace

IBaseFilter* CreateNullRenderer() {
  auto* r = new (std::nothrow) NullRenderer();
  if (r) r->AddRef();
  return r;
}

uint64_t GetWaitForCompletionCalls() { return g_waitCalls.load(); }

HRESULT CreateMediaObject(const GUID& clsid, const GUID& iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (clsid == CLSID_FilterGraph) {
    auto* g = new (std::nothrow) FilterGraph();
    if (!g) return E_OUTOFMEMORY;
    g->NonDelegatingAddRef();
    const HRESULT hr = g->NonDelegatingQueryInterface(iid, out);
    g->NonDelegatingRelease();
    return hr;
  }
  for (const MediaRegistryEntry* r : GetMediaRegistry()) {
    if (!(r->clsid == clsid) || r->matches) continue;
    IBaseFilter* f = r->create();
    if (!f) return E_OUTOFMEMORY;
    const HRESULT hr = f->QueryInterface(iid, out);
    f->Release();
    return hr;
  }
  return static_cast<HRESULT>(0x80040154u);  // REGDB_E_CLASSNOTREG
}
