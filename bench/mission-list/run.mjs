// Listing missions right after 3,000 were created through the real page (each creation sends one
// "mission-changed", which the notification centre answers by listing the missions), against the same
// list once the page is idle again, in the same run.
// Run under a display:  xvfb-run -a node bench/mission-list/run.mjs [path/to/corvane] [count]
import { startProgram } from '../../e2e/harness.js';

const binary = process.argv[2];
const COUNT = Number(process.argv[3] ?? 3000);
const DEVICE = 'mj0bench-missions';

const app = await startProgram({
  binary,
  name: 'bench-mission-list',
  files: { 'corvane/device_id.json': JSON.stringify({ deviceId: DEVICE, createdAt: Date.now() }) },
});
try {
  await app.driver.manage().setTimeouts({ script: 900000 });
  await app.invoke('init_scheduler', { deviceId: DEVICE });
  const timeList = () =>
    app.driver.executeAsyncScript(`const done = arguments[0];
      const t0 = performance.now();
      window.__CORVANE_INTERNALS__.invoke('list_missions', {}).then((all) => done({ ms: performance.now() - t0, n: all.length }),
        (e) => done({ error: String(e) }));`);
  const created = await app.driver.executeAsyncScript(
    `const [device, count, done] = arguments;
     const I = window.__CORVANE_INTERNALS__;
     (async () => {
       const t0 = performance.now();
       // As fast as the host takes them: 50 creations in flight at a time.
       let next = 0;
       const worker = async () => {
         while (next < count) {
           const i = next++;
           await I.invoke('create_mission', { deviceId: device, name: 'm' + i, description: 'm' + i, conversationId: 'conv_bench',
             triggerType: 'interval', prompt: '检查一下', intervalSecs: 86400 });
         }
       };
       await Promise.all(Array.from({ length: 50 }, worker));
       return performance.now() - t0;
     })().then(done, (e) => done({ error: String(e) }));`,
    DEVICE,
    COUNT,
  );
  const burst = await timeList();
  // Idle: no list of the centre in flight any more.
  let idle;
  for (let i = 0; i < 200; i++) {
    await new Promise((r) => setTimeout(r, 1000));
    idle = await timeList();
    if (idle.ms < burst.ms / 3 || i > 60) break;
  }
  const idles = [idle, await timeList(), await timeList()].map((r) => r.ms).sort((a, b) => a - b);
  console.log(JSON.stringify({ count: COUNT, createMs: Math.round(created), afterBurstMs: Math.round(burst.ms), n: burst.n,
    idleMs: idles.map(Math.round), ratio: +(burst.ms / idles[1]).toFixed(1) }));
} finally {
  await app.stop();
}
