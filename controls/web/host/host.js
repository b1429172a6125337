// The host page of one Flash control: one Ruffle player at a time, filling
// the page. The control loads movies through tavrinLoad(); the player's
// FSCommands go back over the web channel, tagged with the load they belong
// to so the control can drop those of a movie it has replaced. Every failure
// goes back too: of Ruffle itself (load -1) or of one movie.
(function () {
    "use strict";
    // An empty one-frame movie, loaded at once so that Ruffle's wasm is
    // fetched and compiled before the first real movie comes.
    const blank = new Uint8Array([70, 87, 83, 10, 31, 0, 0, 0, 48, 10, 0, 160, 0, 24, 1, 0,
                                  68, 17, 0, 0, 0, 0, 67, 2, 255, 255, 255, 64, 0, 0, 0]);
    const message = document.getElementById("message");
    let bridge = null;
    let early = [];
    let warm = false;
    let chain = Promise.resolve();
    let latest = -1;
    let current = null;

    // The load whose commands the one handler passes on.
    let active = -1;
    let failed = false;
    let reported = null;
    // What the control shows should a load fail, by load.
    const labels = new Map();

    function fail(generation, text) {
        // A load fails once, however many ways Ruffle says so.
        if (reported === generation)
            return;
        reported = generation;
        if (bridge)
            bridge.failed(generation, String(text));
        else
            early.push([generation, String(text)]);
    }

    let ruffle = null;
    try {
        ruffle = window.RufflePlayer ? window.RufflePlayer.newest() : null;
    } catch (e) {
        window.tavrinScriptErrors.push(String(e));
    }

    function showMessage(text) {
        if (current) {
            current.remove();
            current = null;
        }
        message.textContent = text;
        message.style.display = "flex";
    }

    function newPlayer() {
        const player = ruffle.createPlayer();
        player.ruffle().addFSCommandHandler((command, args) => {
            if (bridge)
                bridge.fsCommand(active, String(command), args === undefined ? "" : String(args));
            return true;
        });
        // Ruffle offers this modal on a software renderer at the first
        // mouse-over; it would cover the movie.
        const style = document.createElement("style");
        style.textContent = "#hardware-acceleration-modal { display: none !important; }";
        player.shadowRoot.appendChild(style);
        // Ruffle's own error page speaks of things that don't apply here and
        // offers buttons that do nothing: the control says it plainly instead.
        // After the load's own rejection, which says more, when there is one.
        new MutationObserver(() => setTimeout(() => {
            if (player === current && player.shadowRoot.getElementById("panic")) {
                failed = true;
                movieFailed(active, "Ruffle stopped it");
            }
        }, 0)).observe(player.shadowRoot, { childList: true, subtree: true });
        if (current)
            current.remove();
        document.body.appendChild(player);
        current = player;
        failed = false;
    }

    function movieFailed(generation, why) {
        if (generation <= 0) {
            fail(-1, "Ruffle did not start: " + why);
            return;
        }
        showMessage(labels.get(generation) || "");
        fail(generation, why);
    }

    function show(generation, options) {
        // One player for every movie: Ruffle keeps removed players alive.
        // Only one whose load failed is replaced, as it keeps its error.
        if (!current || failed)
            newPlayer();
        message.style.display = "none";
        if (!options.url)
            options = Object.assign({}, options, { data: blank, swfFileName: "blank.swf" });
        active = generation;
        // Loading drops the old movie at once; later commands are the new one's.
        return current.ruffle().load(options).catch((e) => {
            failed = true;
            movieFailed(generation, String(e));
        });
    }

    function queue(generation, step) {
        latest = generation;
        // A step that throws is reported and the chain goes on with the next.
        chain = chain.then(() => (generation === latest ? step() : undefined))
                     .catch((e) => movieFailed(generation, String(e)));
    }

    // label: what the control shows should the movie fail.
    window.tavrinLoad = function (generation, options, label) {
        labels.clear();
        labels.set(generation, label);
        queue(generation, () => show(generation, options));
    };

    // The control knows before any load that this movie can't play.
    window.tavrinMessage = function (generation, text) {
        queue(generation, () => {
            active = generation;
            showMessage(text);
        });
    };

    if (ruffle) {
        window.tavrinLoad(0, { autoplay: "on", splashScreen: false, unmuteOverlay: "hidden", logLevel: "error" }, "");
        chain.then(() => {
            if (reported === -1)
                return;
            warm = true;
            if (bridge)
                bridge.playerWarm();
        });
    } else {
        window.tavrinLoad = function () { };
        fail(-1, "ruffle.js did not run" + (window.tavrinScriptErrors.length
                                            ? ": " + window.tavrinScriptErrors.join("; ") : ""));
    }

    new QWebChannel(qt.webChannelTransport, (channel) => {
        bridge = channel.objects.bridge;
        for (const [generation, text] of early)
            bridge.failed(generation, text);
        early = [];
        if (reported === -1)
            return;
        bridge.hostReady();
        if (warm)
            bridge.playerWarm();
    });
})();
