// The payloads of the host's download events.

export interface DownloadProgressPayload {
  id: string;
  url: string;
  file_name: string;
  save_path: string;
  total: number;
  downloaded: number;
  percentage: number;
}

export interface DownloadCompletePayload {
  id: string;
  url: string;
  file_name: string;
  save_path: string;
  total: number;
}

export interface DownloadErrorPayload {
  id: string;
  url: string;
  error: string;
}
