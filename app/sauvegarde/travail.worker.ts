// Backup worker: one piece of work per worker, answered once.
import { executerIci, type Resultat, type Travail } from './travailIci';

self.onmessage = async (e: MessageEvent<Travail>) => {
  const r: Resultat = await executerIci(e.data);
  const transferts = r.ok && r.type === 'chiffrer' ? [r.octets.buffer as ArrayBuffer] : [];
  (self as unknown as Worker).postMessage(r, transferts);
};
