// Test helper: a brand-new empty database for each test.
import { IDBFactory } from 'fake-indexeddb';
import { fermerBase } from './base';

export async function baseNeuve(): Promise<void> {
  await fermerBase();
  globalThis.indexedDB = new IDBFactory();
}

/**
 * A store that refuses writes as a full disk does: after `permises` more writes, every
 * `put`, `add` and `delete` fails with a QuotaExceededError. Answers the function that
 * makes it accept writes again.
 */
export function magasinRefusant(permises = 0): () => void {
  const proto = globalThis.IDBObjectStore.prototype as unknown as Record<string, (...a: unknown[]) => unknown>;
  const originaux = { put: proto.put, add: proto.add, delete: proto.delete };
  let reste = permises;
  for (const nom of Object.keys(originaux) as (keyof typeof originaux)[]) {
    const original = originaux[nom];
    proto[nom] = function (this: unknown, ...a: unknown[]) {
      if (reste <= 0) throw new DOMException('Quota dépassé (essai)', 'QuotaExceededError');
      reste--;
      return original.apply(this, a);
    };
  }
  return () => Object.assign(proto, originaux);
}
