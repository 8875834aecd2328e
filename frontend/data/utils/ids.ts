// Identifier and file-name helpers for stored records.
import { randomBase36 } from '../storage/deviceId';

export function generateTimestampId(): string {
  return `${Date.now()}_${randomBase36(7)}`;
}

export function generateId(prefix: string): string {
  return `${prefix}_${generateTimestampId()}`;
}

export function generateRandomId(): string {
  return `${Date.now().toString(36)}_${randomBase36(9)}_${randomBase36(5)}`;
}

export function stripDocumentExtension(title: string): string {
  return title.replace(/\.(txt|docx|md|markdown)$/i, '').trim();
}

export function sanitizeFileName(text: string): string {
  return text.replace(/[^A-Za-z0-9\u4e00-\u9fa5]/g, '_');
}
