// What the benchmarks' bare floor pages share, built into each page in place of its mark (see
// floor_page.cmake): the scroll box placed and sized as the driver names it (floorAddress in
// program.mjs), the program's stylesheets and look put on the page, the rows in and near the
// visible part of the box written as plain elements of the program's card markup on every scroll,
// and the library read once through the program's bridge before any clock starts (replyText reads
// a reply as the program's bridge does; the backup floor reads its library through it too).
//
// floorPage(NAME, CARD, LOADED): CARD(entry, escape) answers { read, body, after }, the card's read
// mark, what its button holds and what follows the button; LOADED(state) keeps what the page needs
// of the library and answers the count it reports. window[NAME] says { ready, count } or
// { failed }. Answers { query, escape, show }: show(entries) lists the entries from the top.
// replyText(REPLY): the host's reply text, with a large answer that the host hands over by the page
// scheme ("2", its address and how many parts it is in) read from its parts side by side, once
// each, as the program's own bridge reads it, and given as "1" and its JSON like any other reply.
function replyText(reply) {
  if (reply[0] !== "2") return Promise.resolve(reply);
  const [address, count] = reply.slice(1).split(" ");
  const part = (index) =>
    fetch(`${address}/${index}`, { cache: "no-store" }).then((response) => {
      if (!response.ok) throw new Error(`part ${index} of a handed-over answer: status ${response.status}`);
      return response.text();
    });
  return Promise.all(Array.from({ length: Number(count) }, (_, index) => part(index))).then((parts) => "1" + parts.join(""));
}

function floorPage(name, card, loaded) {
  const query = new URLSearchParams(location.search);
  const rowHeight = Number(query.get("row") || 118);
  const box = document.getElementById("list");
  const inner = document.getElementById("inner");
  const pane = document.getElementById("pane");
  pane.style.position = "absolute";
  for (const [key, fallback] of [["left", 220], ["top", 0], ["width", 600], ["height", 800]]) {
    pane.style[key] = `${Number(query.get(key) || fallback)}px`;
  }
  for (const href of JSON.parse(query.get("styles") || "[]")) {
    const link = document.createElement("link");
    link.rel = "stylesheet";
    link.href = href;
    document.head.append(link);
  }
  for (const [name, value] of Object.entries(JSON.parse(query.get("root") || "{}"))) document.documentElement.setAttribute(name, value);
  document.body.className = query.get("body") || "";
  const OVERSCAN = 6;
  const escape = (text) => text.replace(/[&<>"]/g, (c) => ({ "&": "&amp;", "<": "&lt;", ">": "&gt;", '"': "&quot;" })[c]);
  let listed = [];

  function paint() {
    const first = Math.max(0, Math.floor(box.scrollTop / rowHeight) - OVERSCAN);
    const last = Math.min(listed.length, Math.ceil((box.scrollTop + box.clientHeight) / rowHeight) + OVERSCAN);
    let html = "";
    for (let index = first; index < last; index += 1) {
      const { read, body, after } = card(listed[index], escape);
      html +=
        `<div class="article-list-row" style="transform:translateY(${index * rowHeight}px);height:${rowHeight}px">` +
        `<div class="article-card-wrap"><button type="button" class="article-card ${read ? "is-read" : "is-unread"}">` +
        body +
        `</button>` +
        after +
        `</div></div>`;
    }
    inner.innerHTML = html;
  }

  function show(entries) {
    listed = entries;
    inner.style.height = `${listed.length * rowHeight}px`;
    box.scrollTop = 0;
    paint();
  }

  box.addEventListener("scroll", paint, { passive: true });

  window[name] = { ready: false, count: 0 };
  window.webkit.messageHandlers.kavri
    .postMessage(JSON.stringify({ cmd: "load_persisted_state", args: { includeAllBodies: false } }))
    .then(replyText)
    .then((reply) => {
      if (!reply.startsWith("1")) throw new Error(reply.slice(1));
      window[name] = { ready: true, count: loaded(JSON.parse(reply.slice(1))) };
    })
    .catch((error) => {
      window[name] = { ready: false, failed: String(error) };
    });
  return { query, escape, show };
}
