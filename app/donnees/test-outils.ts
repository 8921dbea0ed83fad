// Test helper: a brand-new empty database for each test.
import { IDBFactory } from 'fake-indexeddb';
import { fermerBase } from './base';

export async function baseNeuve(): Promise<void> {
  await fermerBase();
  globalThis.indexedDB = new IDBFactory();
}
