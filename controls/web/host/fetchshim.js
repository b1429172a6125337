// Qt 6.4's WebEngine refuses fetch() on a custom scheme, and Ruffle fetches
// its wasm and every movie; requests to our scheme go through
// XMLHttpRequest instead, everything else to the real fetch.
(function () {
    "use strict";
    const nativeFetch = window.fetch.bind(window);
    const scheme = "tavrin:";

    function parseHeaders(raw) {
        const headers = new Headers();
        for (const line of raw.trim().split(/[\r\n]+/)) {
            const colon = line.indexOf(":");
            if (colon > 0) {
                try { headers.append(line.slice(0, colon).trim(), line.slice(colon + 1).trim()); } catch (e) { }
            }
        }
        return headers;
    }

    window.fetch = function (input, init) {
        const request = input instanceof Request ? input : null;
        let href;
        try {
            href = new URL(request ? request.url : String(input), document.baseURI).href;
        } catch (e) {
            return nativeFetch(input, init);
        }
        if (!href.startsWith(scheme))
            return nativeFetch(input, init);
        init = init || {};
        const method = String(init.method || (request && request.method) || "GET").toUpperCase();
        const hasBody = method !== "GET" && method !== "HEAD";
        const body = !hasBody ? Promise.resolve(null)
            : init.body !== undefined ? Promise.resolve(init.body)
            : request ? request.arrayBuffer() : Promise.resolve(null);
        const signal = init.signal || (request && request.signal);
        return body.then((payload) => new Promise((resolve, reject) => {
            const xhr = new XMLHttpRequest();
            xhr.open(method, href, true);
            xhr.responseType = "arraybuffer";
            new Headers(init.headers || (request ? request.headers : undefined)).forEach((value, name) => {
                try { xhr.setRequestHeader(name, value); } catch (e) { }
            });
            if (signal) {
                if (signal.aborted) {
                    reject(new DOMException("The operation was aborted.", "AbortError"));
                    return;
                }
                signal.addEventListener("abort", () => xhr.abort());
            }
            xhr.onload = () => {
                const status = xhr.status >= 200 && xhr.status <= 599 ? xhr.status : 200;
                const headers = parseHeaders(xhr.getAllResponseHeaders());
                const noBody = method === "HEAD" || status === 204 || status === 205 || status === 304;
                const response = new Response(noBody ? null : xhr.response,
                                              { status: status, statusText: xhr.statusText, headers: headers });
                Object.defineProperty(response, "url", { value: xhr.responseURL || href });
                resolve(response);
            };
            xhr.onerror = () => reject(new TypeError("Failed to fetch " + href));
            xhr.onabort = () => reject(new DOMException("The operation was aborted.", "AbortError"));
            xhr.send(payload);
        }));
    };
})();
