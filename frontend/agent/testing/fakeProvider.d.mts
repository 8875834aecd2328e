export interface FakeToolCall {
  id?: string;
  name: string;
  arguments?: string;
}
export interface AnswerOptions {
  content?: string;
  reasoning?: string;
  toolCalls?: FakeToolCall[];
  deltas?: number;
  id?: string;
  chunks?: number;
  delayMs?: number;
  done?: boolean;
  finalNewline?: boolean;
}
export interface FakeScript {
  status?: number;
  headers?: Record<string, string>;
  chunks?: Uint8Array[];
  body?: string;
  delayMs?: number;
  hang?: boolean;
}
export interface FakeRequest {
  method: string;
  url: string;
  headers: Record<string, string | string[] | undefined>;
  raw: string;
  body: any;
  aborted: boolean;
}
export type FakeHandler = (request: FakeRequest) => FakeScript | Promise<FakeScript>;
export interface FakeProvider {
  port: number;
  url: string;
  requests: FakeRequest[];
  enqueue(...scripts: Array<FakeScript | FakeHandler>): void;
  setHandler(fn: FakeHandler): void;
  close(): Promise<void>;
}
export function sseText(events: unknown[], options?: { done?: boolean; finalNewline?: boolean }): string;
export function splitBytes(text: string | Uint8Array, count: number): Uint8Array[];
export function answerEvents(options?: AnswerOptions): object[];
export function answer(options?: AnswerOptions): FakeScript;
export function errorReply(status: number, body: unknown): FakeScript;
export function startFakeProvider(options?: { port?: number; handler?: FakeHandler }): Promise<FakeProvider>;
